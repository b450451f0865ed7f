#include "machine.h"
#include "platform/pc/host_link.h"
#include "rom_fonts.h"

namespace pc {

bool InitMachine(std::string& error) {
  TheMachine();  // builds the machine (and reads the fonts) if nothing has yet
  const RomFonts& fonts = LoadedRomFonts();
  if (!fonts.loaded) {
    error = fonts.error;
    return false;
  }
  error.clear();
  return true;
}

}  // namespace pc
