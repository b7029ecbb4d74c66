// Runs the benchmarks of a program as usual and keeps each one's "cycles/s"
// rate (the median when repeated with --benchmark_repetitions=N, else the one
// run), so that the program can print the ratio of two of them.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) rates_[run.run_name.function_name] = run.counters.at("cycles/s");
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The first rate over the second, when both ran.
  std::optional<double> ratio(const std::string& first, const std::string& second) const {
    const auto a = rates_.find(first);
    const auto b = rates_.find(second);
    if (a == rates_.end() || b == rates_.end() || b->second <= 0) return std::nullopt;
    return a->second / b->second;
  }

 private:
  std::map<std::string, double> rates_;
};
