// The lines the batch program writes, put together from their parts: the
// status word and detail as readable UTF-8, the path as the GBK bytes it is.
#pragma once

#include <string>

#include "batch_fixtures.h"

namespace fenlodar::batch_e2e {

// `STATUS  PATH` and, when there is a detail, `  DETAIL`; CR LF.
inline std::string Line(const std::string& status, const std::string& path,
                        const std::string& detail = "") {
  return Gbk(status) + "  " + path + (detail.empty() ? "" : "  " + Gbk(detail)) + "\r\n";
}

inline std::string Tsv(const std::string& status, const std::string& path,
                       const std::string& a = "", const std::string& b = "") {
  return status + "\t" + path + "\t" + a + "\t" + b + "\r\n";
}

// A summary or any other whole line given in UTF-8.
inline std::string Text(const std::string& utf8) { return Gbk(utf8) + "\r\n"; }

}  // namespace fenlodar::batch_e2e
