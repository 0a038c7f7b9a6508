#pragma once

#include <string>
#include <vector>

// One feature of the home screen: the name the server orders by, the tag its
// button carries, its icon and the screen a press opens.
struct PXHomeModule {
  int tag;
  const char* name;
  const char* icon;
  const char* screen;

  // The seven features in their default order (the large button first).
  static const std::vector<PXHomeModule>& defaultOrder();
  // The feature of that name or tag; null when there is none.
  static const PXHomeModule* withName(const std::string& name);
  static const PXHomeModule* withTag(int tag);
};
