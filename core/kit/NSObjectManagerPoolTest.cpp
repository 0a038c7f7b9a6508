#include "core/kit/NSObjectManagerPool.h"

#include <gtest/gtest.h>

#include <sstream>

#include "kit/gui/ImageView.h"
#include "kit/gui/ViewController.h"
#include "kit/testing/TestEnvironment.h"

// The app's own "RB" classes are counted apart.
struct RBPoolTestRecord {
  int value = 0;
};

TEST(NSObjectManagerPoolTest, KeepsObjectsAliveUntilRemovedAndReportsThem) {
  kit::testing::TestEnvironment env;
  NSObjectManagerPool& pool = NSObjectManagerPool::sharedInstance();
  const size_t before = pool.getObjectListCount();

  auto record = std::make_shared<RBPoolTestRecord>();
  std::weak_ptr<RBPoolTestRecord> watch = record;
  auto view = std::make_shared<kit::View>(kit::Rect{1, 2, 30, 40});
  auto imageView = std::make_shared<kit::ImageView>();
  auto controller = std::make_shared<kit::ViewController>();
  pool.addObjectListItem(record);
  pool.addObjectListItem(record);  // the same address: one entry
  pool.addObjectListItem(view);
  pool.addObjectListItem(imageView);
  pool.addObjectListItem(controller);
  EXPECT_EQ(pool.getObjectListCount(), before + 4);
  EXPECT_TRUE(pool.isObjectExist(record.get()));
  EXPECT_EQ(pool.getObjectListItem(view.get()).get(), view.get());
  EXPECT_EQ(pool.getObjectListItem(&before), nullptr);

  const void* address = record.get();
  record.reset();
  EXPECT_FALSE(watch.expired());  // the registry holds it

  std::ostringstream report;
  pool.printActiveObject(report);
  const std::string text = report.str();
  EXPECT_NE(text.find("class RBPoolTestRecord\nRB class RBPoolTestRecord\n"), std::string::npos) << text;
  EXPECT_NE(text.find("view frame {{1, 2}, {30, 40}}\n"), std::string::npos) << text;
  EXPECT_NE(text.find("image size {0, 0}\nview frame {{0, 0}, {0, 0}}\n"), std::string::npos) << text;
  EXPECT_NE(text.find("view controller class kit::ViewController\n"), std::string::npos) << text;
  EXPECT_NE(text.find("UIImageView number: 1\nUIView number: 2\nUIViewController number: 1\nRBObject number: 1\n"),
            std::string::npos)
      << text;

  pool.removeObjectListItem(address);
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(pool.isObjectExist(address));
  pool.removeObjectListItem(address);  // not there: nothing happens
  pool.removeObjectListItem(view.get());
  pool.removeObjectListItem(imageView.get());
  pool.removeObjectListItem(controller.get());
  EXPECT_EQ(pool.getObjectListCount(), before);
}
