#pragma once

// Starts the statistics client at launch. One per process; no state.
class PXFastServiceMtj {
 public:
  static PXFastServiceMtj& sharedInstance();
  void setupMTJService();
};
