/*
 * Turns the active calls into end-call menu items, with ids counted up from kEndCallCommandFirst
 * in row order.
 */
#include "mainwnd/call_menu_items.h"

std::vector<TCallMenuItem> CallMenuItems(const std::vector<std::pair<int32_t, CString>>& activeCalls) {
  std::vector<TCallMenuItem> items;
  for (const auto& call : activeCalls) {
    // Ten items take ids 32910 to 32919; an eleventh would get 32920, which is
    // kEndAllCallsCommand.
    if (int(items.size()) == kMaxEndCallItems) break;
    TCallMenuItem item;
    item.nCommand = kEndCallCommandFirst + uint32_t(items.size());
    item.nCallId = call.first;
    item.strCallName = call.second;
    items.push_back(item);
  }
  if (items.size() >= 2) {
    TCallMenuItem all;
    all.nCommand = kEndAllCallsCommand;
    items.push_back(all);
  }
  if (!items.empty()) {
    TCallMenuItem separator;
    separator.bSeparator = true;
    items.push_back(separator);
  }
  return items;
}
