#pragma once

#include <filesystem>
#include <string>

namespace pluckor::test_support {

// What Python's jsonschema says of the pack.json in the texture pack
// `pack` against packaging/pack.schema.json: empty when it follows the
// schema, else the complaints (or why they could not be had).
std::string PackSchemaComplaints(const std::filesystem::path& pack);

}  // namespace pluckor::test_support
