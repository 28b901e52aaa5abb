#pragma once

#include <string>
#include <vector>

#include "bench/results_table.h"
#include "commands/messages.h"
#include "commands/outcome.h"

namespace pluckor::bench {

// Answers OK to every question and drops every message, like a user who
// confirms each box at once.
class ConfirmingMessages : public Messages {
 public:
  void Inform(const std::string&) override {}
  bool ConfirmOkCancel(const std::string&) override { return true; }
};

// Throws std::runtime_error when a command that has to succeed failed.
void Require(const Outcome& outcome, const std::string& command);

// Times the export of every row, the import and the alpha change of every
// row, the list report and the previews of the largest textures of the
// archive `archiveName` in the working folder, each against its baseline.
// The import and the alpha change write into that file, so it must be a copy;
// the baselines write into baseline/, which must hold another copy.
std::vector<Result> BenchmarkEngine(const std::string& archiveName, int repetitions);

// Only the import and the alpha change of every row, against their
// baselines, after an untimed export of the files that they read.
std::vector<Result> BenchmarkWritesAlone(const std::string& archiveName, int repetitions);

// Only the export of every row, BMP and PNG, against its baselines.
std::vector<Result> BenchmarkExportAlone(const std::string& archiveName, int repetitions);

// Every command once, as in one sitting with the batch front end: the scan,
// the export of every row, the report, the previews, the import and the
// alpha change of every row, and a second scan.
void RunEngineSession(const std::string& archiveName);

}  // namespace pluckor::bench
