// Runs fetches against the fake transport and keeps what each callback
// got and when.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_transport.h"
#include "fetcher.h"

namespace fenlodar::net {

inline void PrintTo(Verdict verdict, std::ostream* out) {
  static const char* const kNames[] = {"alive",     "moved", "dead",
                                       "forbidden", "busy",  "error"};
  *out << kNames[static_cast<int>(verdict)];
}

namespace testing {

struct Outcome {
  int calls = 0;
  FetchResult result;
  Duration at{};  // when the callback ran
};

inline Fetcher::Done Into(FakeTransport& transport, Outcome& outcome) {
  return [&transport, &outcome](const FetchResult& result) {
    ++outcome.calls;
    outcome.result = result;
    outcome.at = transport.Elapsed();
  };
}

// Asks for every url, in order, and runs to the end.
inline std::vector<Outcome> FetchAll(FakeTransport& transport, const Limits& limits,
                                     const std::vector<std::string>& urls,
                                     FetchKind kind = FetchKind::kProbe) {
  std::vector<Outcome> outcomes(urls.size());
  Fetcher fetcher(transport, limits);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    fetcher.Fetch(urls[i], "", kind, Into(transport, outcomes[i]));
  }
  EXPECT_TRUE(fetcher.Run());
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome.calls, 1);
  return outcomes;
}

inline Limits LimitsOf(int jobs, int per_host,
                       Duration timeout = std::chrono::seconds(20)) {
  Limits limits;
  limits.jobs = jobs;
  limits.per_host = per_host;
  limits.timeout = timeout;
  return limits;
}

}  // namespace testing
}  // namespace fenlodar::net
