#include "ui/province/PXPlateProvinceList.h"

std::vector<PXPlateProvince> buildPlateProvinceList() {
  return {
      {"京", "北京"}, {"粤", "广东"}, {"沪", "上海"}, {"津", "天津"}, {"湘", "湖南"}, {"鄂", "湖北"},
      {"豫", "河南"}, {"冀", "河北"}, {"苏", "江苏"}, {"浙", "浙江"}, {"赣", "江西"}, {"川", "四川"},
      {"贵", "贵州"}, {"皖", "安徽"}, {"鲁", "山东"}, {"晋", "山西"}, {"辽", "辽宁"}, {"吉", "吉林"},
      {"闽", "福建"}, {"渝", "重庆"}, {"桂", "广西"}, {"宁", "宁夏"}, {"青", "青海"}, {"云", "云南"},
      {"琼", "海南"}, {"陕", "陕西"}, {"甘", "甘肃"}, {"黑", "黑龙江"}, {"蒙", "内蒙古"}, {"新", "新疆"},
      {"藏", "西藏"},
  };
}

const std::vector<PXPlateProvince>& plateProvinceList() {
  static const std::vector<PXPlateProvince> list = buildPlateProvinceList();
  return list;
}
