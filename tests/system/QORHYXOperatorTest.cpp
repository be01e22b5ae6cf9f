#include <gtest/gtest.h>

#include "operators/QORHYXOperator.h"
#include "support/QORTestSupport.h"
#include "system/QORHYXOutput.h"
#include "system/QORSoftwareConfiguration.h"

namespace {

class SmoothingLike : public QORHYXOperator {
 public:
  using QORHYXOperator::QORHYXOperator;

  const QORHYXVirtualMetaClass& GetMetaClass() const override {
    static const QORHYXVirtualMetaClass meta("SmoothingLike", &QORHYXOperator::ClassMetaClass(),
                                             sizeof(SmoothingLike));
    return meta;
  }
  std::size_t GetDynamicMemoryBytes() const override { return 100; }

 protected:
  int RunOperator() override { return 42; }
};

TEST(QORHYXOperator, MetaClassIsBuiltOnceOverItsBase) {
  SmoothingLike op(nullptr, nullptr);
  const QORHYXVirtualMetaClass& meta = op.GetMetaClass();
  EXPECT_EQ(&meta, &op.GetMetaClass());
  EXPECT_STREQ(meta.GetName(), "SmoothingLike");
  EXPECT_EQ(meta.GetBase(), &QORHYXOperator::ClassMetaClass());
  EXPECT_EQ(QORHYXOperator::ClassMetaClass().GetBase(), &QORHYXVirtual::ClassMetaClass());
  EXPECT_TRUE(meta.IsAKindOf("QORHYXOperator"));
  EXPECT_TRUE(meta.IsAKindOf("QORHYXVirtual"));
  EXPECT_TRUE(meta.IsAKindOf(QORHYXVirtual::ClassMetaClass()));
  EXPECT_FALSE(meta.IsAKindOf("QORGeoFilling"));
  EXPECT_FALSE(QORHYXOperator::ClassMetaClass().IsAKindOf(meta));
  EXPECT_EQ(op.GetStaticMemoryBytes(), sizeof(SmoothingLike));
  EXPECT_EQ(op.GetDynamicMemoryBytes(), 100u);
}

TEST(QORHYXOperator, RunCallsRunOperator) {
  SmoothingLike op(nullptr, nullptr);
  EXPECT_EQ(op.Run(), 42);
  QORHYXOperator bare(nullptr, nullptr);
  EXPECT_EQ(bare.Run(), 666);
}

TEST(QORHYXOperator, SharesItsConfigurationForItsLifetime) {
  QORSoftwareConfiguration* config = QORCreateSoftwareConfiguration();
  {
    SmoothingLike op(nullptr, config);
    EXPECT_EQ(op.GetSoftwareConfiguration(), config);
    EXPECT_EQ(config->GetRefCount(), 2u);
  }
  EXPECT_EQ(config->GetRefCount(), 1u);
  QORSoftwareConfigurationRelease(config);
  SmoothingLike without(nullptr, static_cast<QORSoftwareConfiguration*>(nullptr));
  EXPECT_EQ(without.GetSoftwareConfiguration(), nullptr);
}

TEST(QORHYXOperator, ExtensiblePartIsBorrowedOrMadeOnce) {
  QORHYXOperator made(nullptr, nullptr);
  EXPECT_EQ(made.GetExtensible(), nullptr);
  QORExtGeoOperator* part = made.RequireExtensible();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetOperator(), &made);
  EXPECT_EQ(made.RequireExtensible(), part);
  EXPECT_EQ(made.GetExtensible(), part);

  QORExtGeoOperator given(nullptr);
  {
    QORHYXOperator borrowing(nullptr, &given);
    EXPECT_EQ(borrowing.GetExtensible(), &given);
    EXPECT_EQ(borrowing.RequireExtensible(), &given);
  }  // the given part outlives the operator: the sanitizer build would see a wrong delete
}

TEST(QORHYXOperator, HoldsWhatTheInterfacesForward) {
  QORHYXOperator first(nullptr, nullptr), second(nullptr, nullptr);
  EXPECT_GT(first.GetSessionIdentifier(), 0u);
  EXPECT_GT(second.GetSessionIdentifier(), first.GetSessionIdentifier());

  EXPECT_EQ(*first.GetOperatorId(), "QORHYXOperator");
  first.SetOperatorId("QORPowerCurveSmooth");
  EXPECT_EQ(*first.GetOperatorId(), "QORPowerCurveSmooth");

  short a = -1, b = -1;
  first.GetResultStatus(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  first.SetResultStatus(3, -4);
  first.GetResultStatus(a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -4);

  EXPECT_EQ(first.GetWarningMode(), QORHYXWarning_Silent);
  first.SetWarningMode(QORHYXWarning_Report);
  EXPECT_EQ(first.GetWarningMode(), QORHYXWarning_Report);

  auto* factory = reinterpret_cast<QORGeoFactory*>(&a);  // only held, never used
  first.DefineFactory(factory);
  EXPECT_EQ(first.GetFactory(), factory);

  const QORHYXOperator::InterruptFunction stop = [](int, int) -> unsigned char { return 1; };
  first.EnableInterrupt(stop);
  EXPECT_EQ(first.GetInterruptFunction(), stop);

  EXPECT_EQ(first.IsTopological(), nullptr);
  EXPECT_EQ(first.GetNumberOfReplay(), 0);
  EXPECT_EQ(first.DumpObjects(0, nullptr, nullptr), 0);
}

TEST(QORHYXOperator, IsNotRecordableByDefault) {
  QORHYXOperator op(nullptr, nullptr);
  short recordable = 7, second = 7;
  EXPECT_EQ(op.IsRecordable(recordable, second), nullptr);
  EXPECT_EQ(recordable, 0);
  EXPECT_EQ(second, 0);
  op.SetOperatorId("QORPowerCurveSmooth");
  qortest::TraceCapture trace;
  op.Dump(QORHYXOutput::GetOut());
  EXPECT_EQ(trace.Text(), "Operator : QORPowerCurveSmooth\n");
}

}  // namespace
