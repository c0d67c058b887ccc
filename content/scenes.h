#pragma once
namespace engine {
class Scene;
}

namespace content {

// Build index 0: the start-up scene, home of the persistent services.
void buildSplash(engine::Scene& scene);

} // namespace content
