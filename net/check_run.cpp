#include "check_run.h"

#include <memory>

#include "url.h"
#include "wrapped_address.h"

namespace fenlodar::net {

// Many download hosts refuse a request without the page that offered the
// file; anything but a web page is no referer. A browser sends the page
// without its fragment, and so does the check.
std::string RefererOfPage(const std::string& page) {
  const std::string scheme = SchemeOf(page);
  if (scheme != "http" && scheme != "https") return std::string();
  return page.substr(0, page.find('#'));
}

CheckLine CheckLineOf(const FetchResult& result) {
  switch (result.verdict) {
    case Verdict::kAlive:
      return {CheckStatus::kAlive, result.size ? std::to_string(*result.size) : ""};
    case Verdict::kMoved:
      return {CheckStatus::kMoved, result.final_url};
    case Verdict::kDead:
      return {CheckStatus::kDead, result.word};
    case Verdict::kForbidden:
      return {CheckStatus::kForbidden, result.word};
    case Verdict::kBusy:
      return {CheckStatus::kBusy, result.word};
    case Verdict::kError:
      break;
  }
  return {CheckStatus::kError, result.word};
}

namespace {

// Lines as they come in, handed on in the order of the entries.
class InOrder {
 public:
  InOrder(std::size_t count,
          const std::function<void(std::size_t, const std::optional<CheckLine>&)>& emit)
      : lines_(count), known_(count, false), emit_(emit) {}

  void Known(std::size_t index, std::optional<CheckLine> line) {
    lines_[index] = std::move(line);
    known_[index] = true;
    while (next_ < lines_.size() && known_[next_]) {
      emit_(next_, lines_[next_]);
      lines_[next_].reset();  // handed on: no need to keep it
      ++next_;
    }
  }

 private:
  std::vector<std::optional<CheckLine>> lines_;
  std::vector<bool> known_;
  std::size_t next_ = 0;
  const std::function<void(std::size_t, const std::optional<CheckLine>&)>& emit_;
};


}  // namespace

bool CheckAll(
    const std::vector<std::optional<CheckEntry>>& entries, Transport& transport,
    const Limits& limits,
    const std::function<void(std::size_t, const std::optional<CheckLine>&)>& emit) {
  InOrder lines(entries.size(), emit);
  Fetcher fetcher(transport, limits);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i]) {
      lines.Known(i, std::nullopt);
      continue;
    }
    const AddressToAsk ask = AddressToAskFor(entries[i]->address);
    if (!ask.askable) {
      lines.Known(i, CheckLine{CheckStatus::kUnchecked, ask.scheme});
      continue;
    }
    fetcher.Fetch(
        ask.url, RefererOfPage(entries[i]->referer), FetchKind::kProbe,
        [&lines, i](const FetchResult& result) { lines.Known(i, CheckLineOf(result)); });
  }
  return fetcher.Run();
}

}  // namespace fenlodar::net
