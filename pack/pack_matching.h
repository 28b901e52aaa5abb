#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/byte_array.h"
#include "texture/texture_record.h"
#include "pack/pack_manifest.h"
#include "pack/pack_zip_reader.h"

namespace pluckor {

// How much of a pack may be read for an archive of `rows` rows: pack.json
// takes far less than a kibibyte a row.
std::int64_t MostManifestBytes(int rows);
// The most that a PNG of a `width` x `length` texture can take: the
// largest pixels a PNG holds (16-bit RGBA), stored without compression, with
// room for its chunks.
std::int64_t MostPngBytes(std::int32_t width, std::int32_t length);

// Refuses a manifest that names a file the pack does not hold.
void RequireFilesHeld(const PackManifest& manifest, const PackZipReader& pack);

// The record that the PNG of `packed` gives the texture `before`, read out
// of the pack and checked as an Import checks it over `before`, whose header
// it keeps; a refusal names the pack, the row and the file. Its CRC-32 may
// differ from the one pack.json promises (refresh reads edited PNG files).
ByteArray RecordFromPackPng(const PackZipReader& pack, const PackRow& packed, const TextureRecord& before);

// The same, held to what pack.json promises: the result is exactly the
// record of the row's crc32, or a FailureError names the pack, the row and
// the file as edited.
ByteArray PackedRecord(const PackZipReader& pack, const PackRow& packed, const TextureRecord& before);

}  // namespace pluckor
