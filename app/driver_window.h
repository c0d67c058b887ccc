#pragma once
// The driver's window commands: {"cmd":"screenshot","path":P} writes the window as PNG. Without a window
// (pounce drive without --window) the command answers with an error that says how to get one.
namespace render {
class Window;
}

namespace app {

class Driver;

void addWindowCommands(Driver& driver, render::Window* window);

} // namespace app
