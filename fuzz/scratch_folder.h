#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pluckor::fuzz {

// Moves the process into a fresh temporary folder the first time it is
// called, so that the archives and BMP files a target writes never land in
// the folder it was started from. Later calls empty that folder.
void EnterEmptyScratchFolder();

// The archive name whose layout a fuzz input's first byte picks: even bytes
// give "CH.PAC", odd bytes "CH2.PAC".
const std::string& ArchiveNameFor(std::uint8_t selector);

// Writes `size` bytes as the file `name` in the scratch folder.
void WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace pluckor::fuzz
