#include "pack/pack_plan.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <string_view>
#include <tuple>

#include "archive/failure.h"
#include "archive/parallel_for.h"
#include "texture/texture_record.h"

namespace pluckor {
namespace {

// One pack row bound for one archive row, before the stack is resolved.
struct Bound {
  std::size_t pack = 0;
  const PackRow* packed = nullptr;
  int number = 0;
};

using Shape = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;

// The CRC-32 of each row's whole record, read when first asked for.
class RecordCrcs {
 public:
  RecordCrcs(const TextureList& list, const ArchiveBytes& archive)
      : list_(list), archive_(archive), crcs_(static_cast<std::size_t>(list.RowCount())) {}
  std::uint32_t Of(int number) {
    std::optional<std::uint32_t>& crc = crcs_[static_cast<std::size_t>(number - 1)];
    if (!crc) crc = Read(number);
    return *crc;
  }
  // Reads those of `numbers` on the pool, all at once, before they are asked for.
  void ReadAhead(const std::vector<int>& numbers) {
    ForEachInParallel(numbers.size(), kRowThreads, [&](std::size_t k) {
      std::optional<std::uint32_t>& crc = crcs_[static_cast<std::size_t>(numbers[k] - 1)];
      if (!crc) crc = Read(numbers[k]);
    });
  }

 private:
  std::uint32_t Read(int number) const {
    return RecordCrc32(TextureRecord::Read(archive_, list_.Row(number)).bytes());
  }

  const TextureList& list_;
  const ArchiveBytes& archive_;
  std::vector<std::optional<std::uint32_t>> crcs_;
};

[[noreturn]] void Refuse(const std::string& packName, const std::string& reason, const std::string& row = {}) {
  throw FailureError({packName, std::nullopt, reason, row});
}

void RequireSameValues(const PackRow& packed, const TextureRow& row, const std::string& packName) {
  const struct {
    SubItem item;
    std::int64_t packValue;
  } values[] = {
      {kFilesize, packed.filesize}, {kWidth, packed.width}, {kHeight, packed.length}, {kColors, packed.colors}};
  for (const auto& value : values) {
    if (value.packValue != row.Value(value.item)) {
      Refuse(packName,
             std::string("its ") + kColumnCaptions[value.item] + " is " + std::to_string(value.packValue) +
                 " in the pack, but " + std::to_string(row.Value(value.item)) + " in the archive",
             packed.name);
    }
  }
}

// The list's rows in the order of their names and Offsets, the first of
// equal ones first: a pack row's row is one search away.
class RowsByName {
 public:
  explicit RowsByName(const TextureList& list) : list_(list), numbers_(static_cast<std::size_t>(list.RowCount())) {
    std::iota(numbers_.begin(), numbers_.end(), 1);
    std::stable_sort(numbers_.begin(), numbers_.end(), [&](int a, int b) { return KeyOf(a) < KeyOf(b); });
  }
  // The row of that name and Offset, or 0.
  int Find(const std::string& name, std::int64_t offset) const {
    const Key wanted{name, offset};
    const auto found = std::lower_bound(numbers_.begin(), numbers_.end(), wanted,
                                        [&](int number, const Key& key) { return KeyOf(number) < key; });
    return found != numbers_.end() && KeyOf(*found) == wanted ? *found : 0;
  }

 private:
  using Key = std::pair<std::string_view, std::int64_t>;
  Key KeyOf(int number) const {
    const TextureRow& row = list_.Row(number);
    return {row.text, row.offset};
  }

  const TextureList& list_;
  std::vector<int> numbers_;
};

// Each pack row's one row, by name and Offset, in the archive it was made for.
void BindByName(const PackManifest& manifest, std::size_t pack, const std::string& packName, const TextureList& list,
                const RowsByName& rows, const ArchiveBytes& archive, std::vector<Bound>& bound) {
  if (ManifestArchiveName(manifest.archive) != ManifestArchiveName(archive.name)) {
    Refuse(packName, "a texture pack for " + manifest.archive + ", not for " + ManifestArchiveName(archive.name));
  }
  if (manifest.rows.size() > static_cast<std::size_t>(list.RowCount())) {
    Refuse(packName, "the pack has " + std::to_string(manifest.rows.size()) + " rows, more than the " +
                         std::to_string(list.RowCount()) + " that " + archive.name + " holds");
  }
  for (const PackRow& packed : manifest.rows) {
    const int number = rows.Find(packed.name, packed.offset);
    if (number == 0) {
      Refuse(packName, "row " + packed.name + " at offset " + std::to_string(packed.offset) + " is not in " +
                           archive.name);
    }
    RequireSameValues(packed, list.Row(number), packName);
    bound.push_back({pack, &packed, number});
  }
}

// Whether `packed` was made at `row` itself, by name and Offset.
bool MadeAt(const PackRow& packed, const TextureRow& row) {
  return packed.name == row.text && packed.offset == row.offset;
}

// Every row of the same shape whose record is the pack row's original or new
// one, or becomes its original through an earlier pack of the stack. The
// rows of a shape are indexed by their records' CRC-32 when a pack row of
// that shape first asks, so a pack row costs a lookup, not a pass.
class ContentIndex {
 public:
  ContentIndex(const TextureList& list, RecordCrcs& crcs) : crcs_(crcs) {
    for (int number = 1; number <= list.RowCount(); ++number) {
      const TextureRow& row = list.Row(number);
      rows_[{row.filesize, row.width, row.height, row.colors}].push_back(number);
    }
  }
  // Reads the records' CRC-32 of every row of a shape that `manifests` hold.
  void ReadAhead(const std::vector<PackManifest>& manifests) {
    std::set<Shape> shapes;
    for (const PackManifest& manifest : manifests) {
      for (const PackRow& packed : manifest.rows) {
        shapes.insert({packed.filesize, packed.width, packed.length, packed.colors});
      }
    }
    std::vector<int> numbers;
    for (const Shape& shape : shapes) {
      if (const auto rows = rows_.find(shape); rows != rows_.end()) {
        numbers.insert(numbers.end(), rows->second.begin(), rows->second.end());
      }
    }
    crcs_.ReadAhead(numbers);
  }
  // One pack row for each row it finds: where several rows of one pack
  // find the same row (copies edited in the pack), the one made at that
  // very row (by name and Offset), else the last.
  void Bind(const PackManifest& manifest, std::size_t pack, const TextureList& list, std::vector<Bound>& bound) {
    std::map<int, const PackRow*> chosen;
    for (const PackRow& packed : manifest.rows) {
      const Shape shape{packed.filesize, packed.width, packed.length, packed.colors};
      const std::multimap<std::uint32_t, int>& now = ByCrc(shape);
      std::vector<int> numbers;
      for (const std::uint32_t crc : {packed.originalCrc32, packed.crc32}) {
        for (auto [at, end] = now.equal_range(crc); at != end; ++at) numbers.push_back(at->second);
      }
      if (const auto made = brought_.find({shape, packed.originalCrc32}); made != brought_.end()) {
        numbers.insert(numbers.end(), made->second.begin(), made->second.end());
      }
      if (numbers.empty()) bound.push_back({pack, &packed, 0});
      for (const int number : numbers) {
        const PackRow*& row = chosen[number];
        if (row == nullptr || !MadeAt(*row, list.Row(number))) row = &packed;
      }
    }
    for (const auto& [number, packed] : chosen) {
      bound.push_back({pack, packed, number});
      // What later packs of the stack may be made from.
      brought_[{{packed->filesize, packed->width, packed->length, packed->colors}, packed->crc32}].push_back(number);
    }
  }

 private:
  const std::multimap<std::uint32_t, int>& ByCrc(const Shape& shape) {
    const auto [known, added] = byCrc_.try_emplace(shape);
    if (added) {
      if (const auto rows = rows_.find(shape); rows != rows_.end()) {
        for (const int number : rows->second) known->second.emplace(crcs_.Of(number), number);
      }
    }
    return known->second;
  }

  RecordCrcs& crcs_;
  std::map<Shape, std::vector<int>> rows_;
  std::map<Shape, std::multimap<std::uint32_t, int>> byCrc_;
  std::map<std::pair<Shape, std::uint32_t>, std::vector<int>> brought_;
};

// Resolves the pack rows bound for one archive row, in stack order, into
// `plan`: the last wins and the others are overridden.
void Resolve(std::span<const Bound> rows, std::uint32_t crc, std::vector<PlannedRow>& plan) {
  const std::size_t first = plan.size();
  const Bound& winner = rows.back();
  for (const Bound& row : rows) {
    plan.push_back({PlanAction::kOverridden, row.number, row.pack, row.packed, crc, winner.pack, {}});
  }
  PlannedRow& won = plan.back();
  won.by = 0;
  if (crc == winner.packed->crc32) {
    won.action = PlanAction::kAlready;
    return;
  }
  // Follows what each pack was made from down to the archive's record,
  // through the latest earlier pack that brings it.
  std::vector<std::size_t> links = {rows.size() - 1};
  while (rows[links.back()].packed->originalCrc32 != crc) {
    const std::uint32_t madeFrom = rows[links.back()].packed->originalCrc32;
    std::size_t earlier = links.back();
    while (earlier > 0 && rows[earlier - 1].packed->crc32 != madeFrom) --earlier;
    if (earlier == 0) {
      won.action = PlanAction::kConflict;
      return;
    }
    links.push_back(earlier - 1);
  }
  won.action = PlanAction::kWrite;
  for (std::size_t k = 0; k + 1 < links.size(); ++k) plan[first + links[k]].over = first + links[k + 1];
}

}  // namespace

std::vector<PlannedRow> PlanPackStack(const std::vector<PackManifest>& manifests,
                                      const std::vector<std::string>& packNames, const TextureList& list,
                                      const ArchiveBytes& archive, PackMatch match) {
  RecordCrcs crcs(list, archive);
  std::vector<Bound> bound;
  if (match == PackMatch::kContent) {
    ContentIndex index(list, crcs);
    index.ReadAhead(manifests);
    for (std::size_t pack = 0; pack < manifests.size(); ++pack) index.Bind(manifests[pack], pack, list, bound);
  } else {
    const RowsByName rows(list);
    for (std::size_t pack = 0; pack < manifests.size(); ++pack) {
      BindByName(manifests[pack], pack, packNames[pack], list, rows, archive, bound);
    }
  }
  // Each archive row's pack rows side by side, in stack order; the missing
  // ones, numbered 0, first.
  std::stable_sort(bound.begin(), bound.end(), [](const Bound& a, const Bound& b) { return a.number < b.number; });
  const auto found = std::find_if(bound.begin(), bound.end(), [](const Bound& row) { return row.number != 0; });
  std::vector<int> numbers;
  for (auto at = found; at != bound.end(); ++at) {
    if (numbers.empty() || numbers.back() != at->number) numbers.push_back(at->number);
  }
  crcs.ReadAhead(numbers);
  std::vector<PlannedRow> plan;
  plan.reserve(bound.size());
  for (auto at = found; at != bound.end();) {
    const auto end = std::find_if(at, bound.end(), [&](const Bound& row) { return row.number != at->number; });
    Resolve({at, end}, crcs.Of(at->number), plan);
    at = end;
  }
  for (auto at = bound.begin(); at != found; ++at) {
    plan.push_back({PlanAction::kMissing, 0, at->pack, at->packed, 0, 0, {}});
  }
  return plan;
}

}  // namespace pluckor
