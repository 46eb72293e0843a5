// Which built exe these tests read and what it must say of itself: the
// window program, or, built with FENLODAR_TESTED_BATCH, its console
// companion. One set of tests holds both to the same rules.
#pragma once

#include <windows.h>

namespace fenlodar::testing {

struct TestedExe {
  const char* internal_name;  // the file name without ".exe"
  WORD subsystem;
  const char* description_zh;  // UTF-8
  const char* description_en;
};

#ifdef FENLODAR_TESTED_BATCH
inline constexpr TestedExe kTestedExe = {"fenlodar-batch", IMAGE_SUBSYSTEM_WINDOWS_CUI,
                                         "Fenlodar 批量修改下载任务地址工具",
                                         "Fenlodar batch download task address editor"};
#else
inline constexpr TestedExe kTestedExe = {"fenlodar", IMAGE_SUBSYSTEM_WINDOWS_GUI,
                                         "Fenlodar 下载任务地址修改工具",
                                         "Fenlodar download task address editor"};
#endif

}  // namespace fenlodar::testing
