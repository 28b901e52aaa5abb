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
// it keeps; a refusal names the pack, the row and the file.
ByteArray RecordFromPackPng(const PackZipReader& pack, const PackRow& packed, const TextureRecord& before);

// The record that `packed` gives the texture `before`: its PNG read out of
// the pack and checked as an Import checks it over `before`, whose header it
// keeps. The result is exactly the record the pack promises, or a
// FailureError names the pack, the row and the file.
ByteArray PackedRecord(const PackZipReader& pack, const PackRow& packed, const TextureRecord& before);

}  // namespace pluckor
