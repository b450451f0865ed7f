// What every harness shares: a scratch directory of the process and writing the input into a file there.
// A harness is the function LLVMFuzzerTestOneInput: linked with libFuzzer it is fuzzed (scripts/fuzz),
// linked with replay_main.cc it runs over saved inputs (the regression cases, in CTest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zv_fuzz {

// A directory that lives as long as the process (made on first use, removed at exit).
const std::string& ScratchDir();
// Writes the bytes to ScratchDir()/name and returns the path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);

}  // namespace zv_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
