/*
 * Finds a replacement address for each dead download by reading the page that referred to it. Each
 * entry moves through a chain of fetcher callbacks. Probe asks the download, and ReadPage fetches
 * the referring page when that probe says dead, forbidden or error. AskCandidates then probes each
 * link on the page with the same file name, and Judge picks the result. Run only queues the first
 * fetch of each entry; fetcher_.Run works through them while callbacks queue more, and Finish
 * buffers lines that end out of order so emit_ gets them strictly by index.
 */
#include "refresh_run.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "file_name.h"
#include "page_links.h"
#include "url.h"
#include "wrapped_address.h"

namespace fenlodar::net {

namespace {

bool IsHttp(std::string_view address) {
  const std::string scheme = SchemeOf(address);
  return scheme == "http" || scheme == "https";
}

// Every other verdict counts as no answer, both for a referring page and for a candidate.
bool Answered(Verdict verdict) {
  return verdict == Verdict::kAlive || verdict == Verdict::kMoved;
}

// Two links that differ only in their fragment ask the same thing.
std::string_view WithoutFragment(std::string_view url) {
  // With no '#', find gives npos and substr(0, npos) keeps the whole string.
  return url.substr(0, url.find('#'));
}

// A page's links with their file names, worked out once however many tasks
// share the page.
struct PageLinks {
  // Only links with a non-empty file name are kept, each paired with its name so that
  // AskCandidates compares names without working them out again.
  std::vector<std::pair<std::string, std::string>> named;  // (file name, link)
};

class Refresh {
 public:
  // Keeps references to entries and emit, not copies, so both must outlive the object; RefreshAll
  // keeps them alive for the whole run.
  Refresh(const std::vector<std::optional<CheckEntry>>& entries, Transport& transport,
          const Limits& limits,
          const std::function<void(std::size_t, const std::optional<RefreshLine>&)>& emit)
      : entries_(entries),
        fetcher_(transport, limits),
        emit_(emit),
        lines_(entries.size()),
        known_(entries.size(), false) {}

  // An entry given as nothing is finished at once with no line, which still counts for the
  // ordering, so entries the caller already has never hold back later ones. RefreshAll returns the
  // fetcher's result.
  bool Run() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i])
        Finish(i, std::nullopt);
      else
        Probe(i);
    }
    return fetcher_.Run();
  }

 private:
  // The download address asked as the check asks it.
  void Probe(std::size_t i) {
    const CheckEntry& entry = *entries_[i];
    // An address that cannot be asked is finished at once as left alone, with kUnchecked and
    // ask.scheme, and no fetch is made.
    const AddressToAsk ask = AddressToAskFor(entry.address);
    if (!ask.askable) {
      Finish(i, LeftAlone({CheckStatus::kUnchecked, ask.scheme}));
      return;
    }
    const std::string referer = RefererOfPage(entry.referer);
    // The lambda keeps the url as asked, not the stored address, as the dead address that
    // AskCandidates must leave out of the candidates.
    fetcher_.Fetch(ask.url, referer, FetchKind::kProbe,
                   [this, i, dead = ask.url](const FetchResult& result) {
                     const CheckLine check = CheckLineOf(result);
                     // Only these three statuses go on to read the page; any other ends the task
                     // with the check's own line.
                     switch (check.status) {
                       case CheckStatus::kDead:
                       case CheckStatus::kForbidden:
                       case CheckStatus::kError:
                         ReadPage(i, dead);
                         return;
                       default:
                         Finish(i, LeftAlone(check));
                     }
                   });
  }

  void ReadPage(std::size_t i, const std::string& dead) {
    const std::string& referer = entries_[i]->referer;
    // Resolving against an empty base accepts only an absolute http or https referer; a relative
    // or empty one gives kNoPage with an empty b.
    const std::optional<std::string> resolved =
        IsHttp(referer) ? ResolveHttpUrl(referer, "", Charset::kUtf8) : std::nullopt;
    if (!resolved) {
      Finish(i, Line(RefreshKind::kNoPage, ""));
      return;
    }
    // Serialized and without its fragment, one page is one fetch however
    // the tasks write it; a Referer carries no fragment either.
    std::string page(WithoutFragment(*resolved));
    fetcher_.Fetch(page, "", FetchKind::kPage,
                   [this, i, dead, page](const FetchResult& result) {
                     if (!Answered(result.verdict)) {
                       Finish(i, Line(RefreshKind::kNoPage, result.word));
                       return;
                     }
                     AskCandidates(i, dead, page, LinksOf(page, result));
                   });
  }

  // Keyed by the page address as fetched: the first answer for a page is parsed, and each later
  // task on that page reuses those links, whatever its own answer held. The reference stays valid
  // because std::map never moves its nodes.
  const PageLinks& LinksOf(const std::string& page, const FetchResult& result) {
    auto [at, added] = pages_.try_emplace(page);
    if (added) {
      for (std::string& link :
           AbsoluteLinksOf(result.body, result.content_type, result.final_url)) {
        std::string name = FileNameOf(link);
        if (!name.empty())
          at->second.named.emplace_back(std::move(name), std::move(link));
      }
    }
    return at->second;
  }

  struct Candidates {
    // pending counts probes still out, count the candidates asked, and alive those that answered,
    // in the order their answers came.
    std::size_t pending = 0;
    std::vector<std::string> alive;
    std::size_t count = 0;
  };

  void AskCandidates(std::size_t i, const std::string& dead, const std::string& page,
                     const PageLinks& links) {
    const std::string name = FileNameOf(dead);
    // The dead address is no candidate, however the task and the page
    // write it: links come serialized, so it is compared serialized too.
    std::set<std::string_view> seen;
    // The views in seen point into dead_serialized and into links held in pages_, both of which
    // outlive the loop below.
    const std::optional<std::string> dead_serialized =
        ResolveHttpUrl(dead, "", Charset::kUtf8);
    if (dead_serialized) seen.insert(WithoutFragment(*dead_serialized));
    // Links with an empty file name are not kept: an empty name matches none.
    std::vector<std::string> asked;
    // seen also drops a link that repeats an earlier one apart from its fragment, so each
    // candidate is probed once per task.
    for (const auto& [link_name, link] : links.named)
      if (link_name == name && seen.insert(WithoutFragment(link)).second)
        asked.push_back(link);
    if (asked.empty()) {
      Finish(i, Line(RefreshKind::kNotFound, "0"));
      return;
    }
    // Shared by all the probe callbacks, which may run after AskCandidates has returned.
    auto candidates = std::make_shared<Candidates>();
    candidates->pending = candidates->count = asked.size();
    for (const std::string& link : asked) {
      fetcher_.Fetch(link, page, FetchKind::kProbe,
                     [this, i, candidates, link](const FetchResult& result) {
                       if (Answered(result.verdict)) candidates->alive.push_back(link);
                       // Whichever answer brings pending to zero calls Judge, so it runs exactly
                       // once per task.
                       if (--candidates->pending == 0) Judge(i, *candidates);
                     });
    }
  }

  void Judge(std::size_t i, const Candidates& candidates) {
    // Example: with three candidates probed, none alive gives kNotFound "3", two alive give
    // kAmbiguous "2".
    if (candidates.alive.size() == 1) {
      RefreshLine line = Line(RefreshKind::kFound, "");
      line.new_address = candidates.alive.front();
      Finish(i, std::move(line));
    } else if (candidates.alive.empty()) {
      Finish(i, Line(RefreshKind::kNotFound, std::to_string(candidates.count)));
    } else {
      Finish(i, Line(RefreshKind::kAmbiguous, std::to_string(candidates.alive.size())));
    }
  }

  static RefreshLine LeftAlone(CheckLine check) {
    RefreshLine line;
    line.kind = RefreshKind::kLeftAlone;
    line.check = std::move(check);
    return line;
  }

  static RefreshLine Line(RefreshKind kind, std::string b) {
    RefreshLine line;
    line.kind = kind;
    line.b = std::move(b);
    return line;
  }

  // Keeps a task's line and hands on every line now known in order.
  void Finish(std::size_t i, std::optional<RefreshLine> line) {
    // Each index must be finished once. Example: with entries finishing in the order 2, 0, 1,
    // finishing 2 emits nothing, finishing 0 emits 0, and finishing 1 emits 1 and then 2. Lines
    // are cleared once emitted.
    lines_[i] = std::move(line);
    known_[i] = true;
    while (next_ < entries_.size() && known_[next_]) {
      emit_(next_, lines_[next_]);
      lines_[next_].reset();
      ++next_;
    }
  }

  const std::vector<std::optional<CheckEntry>>& entries_;
  Fetcher fetcher_;
  const std::function<void(std::size_t, const std::optional<RefreshLine>&)>& emit_;
  std::vector<std::optional<RefreshLine>> lines_;
  std::vector<bool> known_;
  std::size_t next_ = 0;
  // One entry per referring page read in this run, keyed by its address without a fragment.
  std::map<std::string, PageLinks> pages_;
};

}  // namespace

bool RefreshAll(
    const std::vector<std::optional<CheckEntry>>& entries, Transport& transport,
    const Limits& limits,
    const std::function<void(std::size_t, const std::optional<RefreshLine>&)>& emit) {
  Refresh refresh(entries, transport, limits, emit);
  return refresh.Run();
}

}  // namespace fenlodar::net
