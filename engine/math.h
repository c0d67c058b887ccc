#pragma once
// Vector types of the engine. The world is y-up with +z forward, angles in degrees at the API.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

// Rotation from Euler angles in degrees, applied z, then x, then y (the usual order of game engines).
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees of `q`, each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
// Rotation that turns +z to `forward` and keeps +y as close to `up` as it can; identity for a zero vector.
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
// Rotation of `degrees` about `axis`.
Quat angleAxis(float degrees, const Vec3& axis);

} // namespace engine
