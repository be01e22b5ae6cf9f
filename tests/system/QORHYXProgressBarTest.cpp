#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/QORHYXProgressBar.h"

namespace {

// A host that records each fraction and interrupts at a chosen report (0: never).
struct Host {
  int interruptAt = 0;
  std::vector<double> fractions;
  std::string lastMessage;
  QORHYXProgressBar::Listener Listener() {
    return [this](double iFraction, const char* iMessage) {
      fractions.push_back(iFraction);
      lastMessage = iMessage ? iMessage : "";
      return interruptAt == 0 || static_cast<int>(fractions.size()) < interruptAt;
    };
  }
};

TEST(QORHYXProgressBar, ReportsTheFractionDoneToItsHost) {
  Host host;
  auto bar = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(host.Listener()));
  EXPECT_TRUE(bar->SetProgress(25.0, 100.0, 0, nullptr));
  EXPECT_TRUE(bar->SetProgress(3.0, 2.0));    // beyond the maximum: done
  EXPECT_TRUE(bar->SetProgress(-1.0, 10.0));  // before the start: nothing
  EXPECT_TRUE(bar->SetProgress(5.0, 0.0));    // no maximum: done
  EXPECT_EQ(host.fractions, (std::vector<double>{0.25, 1.0, 0.0, 1.0}));
  EXPECT_FALSE(bar->IsInterrupted());
}

TEST(QORHYXProgressBar, InterruptionAtAChosenStepStays) {
  Host host{3, {}, {}};
  auto bar = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(host.Listener()));
  std::vector<bool> answers;
  for (int step = 2; step <= 10; step += 2) answers.push_back(bar->SetProgress(step, 100.0));
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(host.fractions.size(), 3u);  // not asked again once interrupted
  EXPECT_TRUE(bar->IsInterrupted());
}

// A solver's sub-bar covers 0 to 95 percent of its builder's bar.
TEST(QORHYXProgressBar, SubBarMapsItsRangeOntoItsParent) {
  Host host;
  auto root = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(host.Listener()));
  auto sub = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(root.get(), 0.0, 95.0));
  EXPECT_EQ(root->GetRefCount(), 2u);
  auto subSub = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(sub.get(), 0.0, 95.0));
  EXPECT_TRUE(sub->SetProgress(50.0, 100.0));
  EXPECT_TRUE(sub->SetProgress(100.0, 100.0));
  EXPECT_TRUE(subSub->SetProgress(100.0, 100.0));
  ASSERT_EQ(host.fractions.size(), 3u);
  EXPECT_DOUBLE_EQ(host.fractions[0], 0.475);
  EXPECT_DOUBLE_EQ(host.fractions[1], 0.95);
  EXPECT_DOUBLE_EQ(host.fractions[2], 0.9025);
  EXPECT_DOUBLE_EQ(sub->GetFraction(), 0.95);
  EXPECT_TRUE(subSub->SetProgress(0.0, 100.0, 0, "Loading"));  // the message goes up too
  EXPECT_EQ(host.lastMessage, "Loading");

  // The sub-bars keep their parents alive.
  root.reset();
  sub.reset();
  EXPECT_TRUE(subSub->SetProgress(0.0, 100.0));
  EXPECT_DOUBLE_EQ(host.fractions.back(), 0.0);
}

TEST(QORHYXProgressBar, SubBarAnswersItsParentsInterruption) {
  Host host{2, {}, {}};
  auto root = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(host.Listener()));
  auto sub = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar(root.get(), 0.0, 95.0));
  EXPECT_TRUE(sub->SetProgress(2.0, 100.0));
  EXPECT_FALSE(sub->SetProgress(4.0, 100.0));
  EXPECT_TRUE(sub->IsInterrupted());
  EXPECT_TRUE(root->IsInterrupted());
  // A bar without listener is never interrupted.
  auto quiet = QORHolder<QORHYXProgressBar>::Adopt(new QORHYXProgressBar);
  EXPECT_TRUE(quiet->SetProgress(1.0, 2.0));
}

}  // namespace
