#pragma once

#include <string>

namespace kit {

// A font by name and size in points. Every name resolves to Noto Sans CJK SC,
// the family installed here: Regular for light, regular and system faces,
// Bold for bold and medium faces. Metrics come from pango. Main thread only.
class Font {
 public:
  enum class Weight { kRegular, kBold };

  Font() : Font("", 17, Weight::kRegular) {}
  static Font system(double size) { return Font(".SystemFont", size, Weight::kRegular); }
  static Font boldSystem(double size) { return Font(".SystemFont-Bold", size, Weight::kBold); }
  // "STHeitiSC-Light", "STHeitiSC-Medium", "Helvetica", "HelveticaNeue", "Helvetica-Bold", ...
  static Font named(const std::string& name, double size);

  const std::string& name() const { return name_; }
  double pointSize() const { return size_; }
  Weight weight() const { return weight_; }
  bool isBold() const { return weight_ == Weight::kBold; }
  Font withSize(double size) const { return Font(name_, size, weight_); }

  // Distances in points from the baseline; lineHeight = ascender + descender.
  double ascender() const;
  double descender() const;
  double lineHeight() const;

  // The pango family name every font resolves to.
  static const char* familyName() { return "Noto Sans CJK SC"; }
  // "name size" for dumps, e.g. "STHeitiSC-Light 16".
  std::string description() const;

  friend bool operator==(const Font& a, const Font& b) {
    return a.name_ == b.name_ && a.size_ == b.size_ && a.weight_ == b.weight_;
  }

 private:
  Font(std::string name, double size, Weight weight) : name_(std::move(name)), size_(size), weight_(weight) {}

  std::string name_;
  double size_;
  Weight weight_;
};

}  // namespace kit
