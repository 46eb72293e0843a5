// Times AbsoluteLinksOf on referring pages of 4 MiB (the most a page is
// read) built to be as hard as a page can be for a tokenizer: tags that
// never end, a comment that never ends, references by the million,
// nesting by the million, links by the hundred thousand. Prints the
// median of a few runs of each, in processor time (what the work costs,
// whatever else the machine runs) and in wall time; exits 1 when the
// processor time of one is over the goal. Not a test: run it with
// scripts/page_links_figures.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "page_links.h"

namespace {

constexpr std::size_t kPageBytes = 4u << 20;
constexpr double kGoalSeconds = 0.5;  // "well under a second"
constexpr int kRuns = 5;

// `unit` over and over, cut at exactly kPageBytes.
std::string Repeat(const std::string& unit) {
  std::string page;
  page.reserve(kPageBytes + unit.size());
  while (page.size() < kPageBytes) page += unit;
  page.resize(kPageBytes);
  return page;
}

// Links that are all different, so each is resolved and kept, after
// `head`, to fill the page.
std::string DistinctLinks(const char* before, const char* after,
                          const std::string& head = "") {
  std::string page = head;
  for (int n = 0; page.size() < kPageBytes; ++n)
    page += before + std::to_string(n) + after;
  page.resize(kPageBytes);
  return page;
}

// A <base href> of `path_bytes` letters of path and `query_bytes` of query.
std::string LongBase(std::size_t path_bytes, std::size_t query_bytes) {
  return "<base href=\"/" + std::string(path_bytes, 'p') + "/?" +
         std::string(query_bytes, 'q') + "\">";
}

struct Shape {
  const char* name;
  std::string page;
  const char* content_type;
};

}  // namespace

int main() {
  const std::string kPageUrl = "http://h.example/dir/page.html";
  const std::vector<Shape> shapes = {
      {"'<a href=' over and over", Repeat("<a href="), ""},
      {"'<a href=\"' over and over", Repeat("<a href=\""), ""},
      {"<a href=\"/files/N.zip\">", DistinctLinks("<a href=\"/files/", ".zip\">"), ""},
      {"<a href=\"N.zip?a=1&amp;b=2\">",
       DistinctLinks("<a href=\"", ".zip?a=1&amp;b=2\">"), ""},
      {"bare http://d.example/N.zip", DistinctLinks("http://d.example/", ".zip "), ""},
      {"<a href=N>", DistinctLinks("<a href=", ">"), ""},
      {"<a href=N>, base with 1 MiB query",
       DistinctLinks("<a href=", ">", LongBase(8, 1 << 20)), ""},
      {"<a href=N>, base with 64 KiB path",
       DistinctLinks("<a href=", ">", LongBase(64 << 10, 0)), ""},
      {"http:// links, base of 2 MiB",
       DistinctLinks("<a href=http://d.example/", ">", LongBase(1 << 20, 1 << 20)), ""},
      {"/N links, base of 2 MiB",
       DistinctLinks("<a href=/", ">", LongBase(1 << 20, 1 << 20)), ""},
      {"comment never closed", "<!--" + Repeat("<a href=x.zip> -- -!> -"), ""},
      {"'&#' over and over", Repeat("&#"), ""},
      {"'&#38;' over and over", Repeat("&#38;"), ""},
      {"'&amp' over and over in a value", "<a href=\"" + Repeat("&amp"), ""},
      {"nested <div>", Repeat("<div>"), ""},
      {"script never closed", "<script>" + Repeat("</scrip<a href=x>"), ""},
      {"GBK text, no markup", Repeat("\xcf\xc2\xd4\xd8 "), "text/html; charset=gbk"},
  };

  std::printf(
      "AbsoluteLinksOf on pages of %zu MiB, median of %d runs (goal: under %.1f s)\n",
      kPageBytes >> 20, kRuns, kGoalSeconds);
  std::printf("  %-34s %9s %9s %8s\n", "page", "processor", "wall", "links");
  int status = 0;
  for (const Shape& shape : shapes) {
    std::vector<double> cpu, wall;
    std::size_t links = 0;
    for (int run = 0; run < kRuns; ++run) {
      const std::clock_t cpu_start = std::clock();
      const auto wall_start = std::chrono::steady_clock::now();
      links =
          fenlodar::net::AbsoluteLinksOf(shape.page, shape.content_type, kPageUrl).size();
      wall.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start)
              .count());
      cpu.push_back(static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    const bool ok = cpu[kRuns / 2] < kGoalSeconds;
    if (!ok) status = 1;
    std::printf("  %-34s %7.3f s %7.3f s %8zu  %s\n", shape.name, cpu[kRuns / 2],
                wall[kRuns / 2], links, ok ? "ok" : "TOO SLOW");
  }
  return status;
}
