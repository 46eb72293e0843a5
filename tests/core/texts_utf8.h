// The UTF-8 forms of the texts in texts.h, listed apart from them so that a
// wrong byte in either place shows up as a mismatch.
#pragma once
#include "texts.h"

namespace fenlodar::testing {

// One text checked two ways: the stored constant from texts.h and the same text written out again
// in UTF-8.
struct TextCase {
  // The constant's name spelled as a string, so a failing row can be reported by it.
  const char* name;
  // Points at the constant in texts.h itself rather than at a second spelling, so a comparison
  // sees exactly the stored bytes.
  const char* gbk;
  // Written out here apart from texts.h. It must keep every space, punctuation mark and "\r\n"
  // line end of the stored text, since the help and usage texts depend on them byte for byte.
  const char* utf8;
};

// `inline constexpr` lets every file that includes this header share one array without a duplicate
// definition. Its size is deduced from the rows, so a constant in texts.h with no row here is
// simply not part of kAllTexts.
inline constexpr TextCase kAllTexts[] = {
    {"kWindowTitle", texts::kWindowTitle, "Fenlodar     2013.06.21  By Morvetz"},
    {"kNoticeTitle", texts::kNoticeTitle, "提示!"},
    {"kNoticeFileTooLarge", texts::kNoticeFileTooLarge, "文件过大,请确定文件是否正确"},
    {"kNoticeReadFailed", texts::kNoticeReadFailed, "读取失败,请确定文件是否占用"},
    {"kNoticeNotTaskFile", texts::kNoticeNotTaskFile, "文件非法,请确定是否迅雷文件"},
    {"kNoticeNewAddressTooShort", texts::kNoticeNewAddressTooShort, "请输入修改后的地址!"},
    {"kNoticeModifyDone", texts::kNoticeModifyDone, "修改成功!"},
    {"kNoticeNoTaskLoaded", texts::kNoticeNoTaskLoaded, "请载入原先文件!"},
    {"kNoticeOldAddressNotFound", texts::kNoticeOldAddressNotFound, "修改失败,未找到原下载地址"},
    {"kNoticeBackupFailed", texts::kNoticeBackupFailed, "备份失败,未修改文件"},
    {"kNoticeModifyWriteFailed", texts::kNoticeModifyWriteFailed, "修改失败,请确定文件是否占用"},
    {"kNoticeRestoreTaskUnreadable", texts::kNoticeRestoreTaskUnreadable, "恢复失败!真不知你咋弄的!!!重新下载吧!,"},
    {"kNoticeRestoreNoBackup", texts::kNoticeRestoreNoBackup, "恢复失败,找不到备份文件"},
    {"kNoticeRestoreWriteFailed", texts::kNoticeRestoreWriteFailed, "恢复失败,请确定文件是否占用"},
    {"kNoticeRestoreDone", texts::kNoticeRestoreDone, "恢复成功!,"},
    {"kNoticeNothingToReload", texts::kNoticeNothingToReload, "都木有打开文件,你重载个啥!"},
    {"kNoticeReferrerNotWebAddress", texts::kNoticeReferrerNotWebAddress, "引用页不是网址,拒绝打开"},
    {"kNoticeWindowNotCreated", texts::kNoticeWindowNotCreated, "主窗口创建失败,程序无法运行"},
    {"kCaptionReload", texts::kCaptionReload, "重载"},
    {"kCaptionRestore", texts::kCaptionRestore, "恢复"},
    {"kCaptionVisit", texts::kCaptionVisit, "访问"},
    {"kCaptionReferrer", texts::kCaptionReferrer, "原下载引用页"},
    {"kCaptionModify", texts::kCaptionModify, "修改"},
    {"kCaptionOpen", texts::kCaptionOpen, "打开"},
    {"kCaptionNewAddress", texts::kCaptionNewAddress, "修改下载地址为"},
    {"kCaptionOriginalAddress", texts::kCaptionOriginalAddress, "原下载地址"},
    {"kCaptionTaskName", texts::kCaptionTaskName, "任务文件名"},
    {"kStoredNameButton1", texts::kStoredNameButton1, "按钮1"},
    {"kStoredNameButton2", texts::kStoredNameButton2, "按钮2"},
    {"kStoredNameButton3", texts::kStoredNameButton3, "按钮3"},
    {"kStoredNameButton4", texts::kStoredNameButton4, "按钮4"},
    {"kStoredNameButton5", texts::kStoredNameButton5, "按钮5"},
    {"kStoredNameEdit1", texts::kStoredNameEdit1, "编辑框1"},
    {"kStoredNameEdit2", texts::kStoredNameEdit2, "编辑框2"},
    {"kStoredNameEdit3", texts::kStoredNameEdit3, "编辑框3"},
    {"kStoredNameEdit4", texts::kStoredNameEdit4, "编辑框4"},
    {"kStoredNameLabel1", texts::kStoredNameLabel1, "标签1"},
    {"kStoredNameLabel2", texts::kStoredNameLabel2, "标签2"},
    {"kStoredNameLabel3", texts::kStoredNameLabel3, "标签3"},
    {"kStoredNameLabel4", texts::kStoredNameLabel4, "标签4"},
    {"kStoredNameDropTarget", texts::kStoredNameDropTarget, "拖放对象1"},
    {"kStoredNameFileDialog", texts::kStoredNameFileDialog, "通用对话框1"},
    {"kFileDialogFilter", texts::kFileDialogFilter, "迅雷离线文件(*.cfg)|*.cfg|所有文件|*.*"},
    {"kBatchProgramName", texts::kBatchProgramName, "fenlodar-batch"},
    {"kBatchStatusTask", texts::kBatchStatusTask, "任务"},
    {"kBatchStatusRefused", texts::kBatchStatusRefused, "拒绝"},
    {"kBatchStatusWouldChange", texts::kBatchStatusWouldChange, "将修改"},
    {"kBatchStatusChanged", texts::kBatchStatusChanged, "已修改"},
    {"kBatchStatusNoMatch", texts::kBatchStatusNoMatch, "不匹配"},
    {"kBatchStatusDoneBefore", texts::kBatchStatusDoneBefore, "已修改过"},
    {"kBatchStatusFailed", texts::kBatchStatusFailed, "失败"},
    {"kBatchStatusWouldRestore", texts::kBatchStatusWouldRestore, "将恢复"},
    {"kBatchStatusRestored", texts::kBatchStatusRestored, "已恢复"},
    {"kBatchStatusNoBackup", texts::kBatchStatusNoBackup, "无备份"},
    {"kBatchEmptyValue", texts::kBatchEmptyValue, "(无)"},
    {"kBatchSummaryBefore", texts::kBatchSummaryBefore, "共 "},
    {"kBatchSummaryAfter", texts::kBatchSummaryAfter, " 个任务文件: "},
    {"kBatchUsage", texts::kBatchUsage, "用法:\r\n  fenlodar-batch list    [-r] [--tsv] 路径...\r\n  fenlodar-batch replace [-r] [--tsv] [--apply] 旧地址开头 新地址开头 路径...\r\n  fenlodar-batch restore [-r] [--tsv] [--apply] 路径...\r\n  fenlodar-batch --help | --version\r\n"},
    {"kBatchHelp", texts::kBatchHelp, "\r\n  list      列出每个任务文件的原下载地址和原下载引用页\r\n  replace   原下载地址以旧地址开头的任务文件, 把这个开头换成新地址开头;\r\n            先把任务文件复制为同名加 .bak 的备份文件\r\n  restore   用 .bak 备份文件恢复任务文件\r\n\r\n  路径      任务文件或文件夹; 最后一段可含通配符 * 和 ?\r\n            文件夹中名字含 .td.cfg 且不以 .bak 结尾的文件是任务文件\r\n  -r        也处理所有子文件夹\r\n  --tsv     每个文件一行, 以制表符分隔: 状态 路径 内容1 内容2 (供脚本使用)\r\n  --apply   真正修改文件; 不加时只显示将做什么, 不改动任何文件\r\n  --        其后的参数都不是选项\r\n\r\n  退出码: 0 全部处理完毕, 1 有文件被拒绝或失败, 2 用法错误\r\n"},
    {"kBatchErrorNoCommand", texts::kBatchErrorNoCommand, "缺少命令"},
    {"kBatchErrorUnknownCommand", texts::kBatchErrorUnknownCommand, "未知的命令: "},
    {"kBatchErrorUnknownOption", texts::kBatchErrorUnknownOption, "未知的选项: "},
    {"kBatchErrorOptionNotTaken", texts::kBatchErrorOptionNotTaken, "此命令不接受选项: "},
    {"kBatchErrorMissingPrefixes", texts::kBatchErrorMissingPrefixes, "缺少旧地址开头和新地址开头"},
    {"kBatchErrorMissingPath", texts::kBatchErrorMissingPath, "缺少路径"},
    {"kBatchErrorEmptyOld", texts::kBatchErrorEmptyOld, "旧地址开头不能为空"},
    {"kBatchErrorSamePrefixes", texts::kBatchErrorSamePrefixes, "旧地址开头与新地址开头相同"},
    {"kBatchErrorNothingAt", texts::kBatchErrorNothingAt, "找不到: "},
    {"kBatchErrorNoWildcardMatch", texts::kBatchErrorNoWildcardMatch, "没有与通配符匹配的任务文件: "},
    {"kBatchErrorFolderUnread", texts::kBatchErrorFolderUnread, "无法读取文件夹: "},
};

}  // namespace fenlodar::testing
