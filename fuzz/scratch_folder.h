#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pluckor::fuzz {

// Moves the process into a fresh temporary folder the first time it is
// called, so that the archives and BMP files a target writes never land in
// the folder it was started from. Later calls empty that folder.
void EnterEmptyScratchFolder();

// Empties the scratch folder and writes a fuzz input there as an archive:
// its first byte picks the layout (even: "CH.PAC", odd: "CH2.PAC") and the
// rest is the file. Returns the archive's name; `size` must be at least 1.
const std::string& WriteScratchArchive(const std::uint8_t* data, std::size_t size);

// Writes `size` bytes as the file `name` in the scratch folder.
void WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace pluckor::fuzz
