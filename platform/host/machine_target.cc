#include "machine_target.h"

#include "platform/pc/host_link.h"

namespace host {
namespace {

class PcTarget final : public ScriptTarget {
 public:
  void MouseMotion(int x, int y) override { pc::MouseMotion(x, y); }
  void MouseButtons(int buttons) override { pc::MouseButtons(buttons); }
  void KeyboardPress(uint8_t scan_code, uint8_t character) override {
    pc::KeyboardPress(scan_code, character);
  }
  void KeyboardSetAlt(bool down) override { pc::KeyboardSetAlt(down); }
  int ScreenWidth() override { return pc::ScreenWidth(); }
  int ScreenHeight() override { return pc::ScreenHeight(); }
  uint8_t PixelAttribute(int x, int y) override { return pc::PixelAttribute(x, y); }
  void RenderScreen(std::vector<uint32_t>& rgb) override { pc::RenderScreen(rgb); }
};

}  // namespace

ScriptTarget& MachineTarget() {
  static PcTarget target;
  return target;
}

}  // namespace host
