#pragma once
// Screenshots: the window's last frame written as a PNG file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace render {

class Window;

// Writes RGBA rows (top row first) as a PNG, through a temporary file and a rename so a reader never sees
// half a picture. False with `error` set when the file cannot be written.
bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error);
// Draws the present state and writes it to `path`.
bool saveScreenshot(Window& window, const std::filesystem::path& path, std::string* error);

} // namespace render
