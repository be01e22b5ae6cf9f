#include <gtest/gtest.h>

#include <vector>

#include "system/QORBaseUnknown.h"
#include "system/QORList.h"

namespace {

std::vector<int> Values(const QORList<int>& list) {
  return {list.begin(), list.end()};
}

TEST(QORList, CountsFromOne) {
  QORList<int> list(4);
  for (int v : {5, 7, 5, 9}) list.Append(v);
  EXPECT_EQ(list.Size(), 4);
  EXPECT_EQ(list[1], 5);
  EXPECT_EQ(list.Locate(5), 1);
  EXPECT_EQ(list.Locate(5, 2), 3);
  EXPECT_EQ(list.Locate(8), 0);
  list.InsertAt(1, 3);     // 3 5 7 5 9
  list.RemovePosition(5);  // 3 5 7 5
  list.Swap(1, 4);         // 5 5 7 3
  EXPECT_EQ(Values(list), (std::vector<int>{5, 5, 7, 3}));
  list.QuickSort();
  EXPECT_EQ(Values(list), (std::vector<int>{3, 5, 5, 7}));
}

TEST(QORListDeathTest, PositionOutOfRangeIsFatal) {
  QORList<double> list;
  list.Append(1.0);
  EXPECT_DEATH(list[2], "AssertionFailed:");
  EXPECT_DEATH(list[0], "AssertionFailed:");
}

class Counted : public QORBaseUnknown {
 public:
  explicit Counted(int& ioAlive) : _Alive(ioAlive) { ++_Alive; }

 protected:
  ~Counted() override { --_Alive; }

 private:
  int& _Alive;
};

TEST(QORHolder, LastReleaseDestroys) {
  int alive = 0;
  {
    auto first = QORHolder<Counted>::Adopt(new Counted(alive));
    EXPECT_EQ(first->GetRefCount(), 1u);
    {
      QORHolder<Counted> second = first;
      EXPECT_EQ(first->GetRefCount(), 2u);
    }
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
