#pragma once

// What the invitation and relation cards report; all optional.
class PXInvitationViewDelegate {
 public:
  virtual void didClickComfirmButton() {}
  virtual void didClickCancelButton() {}
  virtual void didClickTrackButton() {}

 protected:
  ~PXInvitationViewDelegate() = default;
};
