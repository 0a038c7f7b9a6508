#pragma once

// What the move-car status screen needs of the container that shows it,
// beside the reports of PXMoveCarDelegate. Held weakly by the screen.
class PXMoveCarStatusContainer {
 public:
  // The container's give-up button in the navigation bar; a request that is
  // done or closed can no longer be given up.
  virtual void setGiveupButtonHidden(bool /*hidden*/) {}

 protected:
  ~PXMoveCarStatusContainer() = default;
};
