#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/PXJSONModel.h"
#include "kit/base/Value.h"

// One entry of a move-car conversation: a reply of this user or of the other
// party. Every entry read from a server reply counts as sent; the user's own
// new replies start as sending. Unsent entries are kept in the settings store
// in their archive form, each with the person who wrote it.
struct PXMoveCarCommentItem : PXJSONModel {
  enum SendStatus : uint64_t { kSending = 1, kFailed = 2, kSent = 3 };

  int32_t time = 0;                    // whole seconds since 1970
  std::optional<std::string> time_hr;  // the same time as "HH:mm"
  std::optional<std::string> content;
  int32_t me = 0;  // 1: written by this user, 0: by the other party
  uint64_t send_status = 0;  // not in the JSON form
  // The user id of the person signed in when this user's reply was written;
  // not in the JSON form. An unsent reply is shown only to its writer.
  std::optional<std::string> writer;

  // The archive form: a dictionary with "time_hr" and "content" (when set),
  // then "time", "me" and "send_status" as 32-bit integers, then "writer"
  // (when set).
  kit::Value encodeWithCoder() const;
  // An entry from the plain initialiser with the six keys read over it; a
  // missing key or a value of another kind leaves its field at nil or 0.
  static PXMoveCarCommentItem initWithCoder(const kit::Value& archived);
  // The entries of an archived array: elements that are no dictionary are left
  // out; anything but an array holds none.
  static std::vector<PXMoveCarCommentItem> itemsWithArchivedArray(const kit::Value& archived);

  bool operator==(const PXMoveCarCommentItem& other) const;

 protected:
  const PXFieldTable& fieldTable() const override;
  void didReadDictionary(const kit::Value& dictionary) override;
};
