#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "composition/DrawContainer.h"
#include "composition/SlideProducer.h"
#include "model/KeyPoints.h"
#include "model/OrvDialog.h"
#include "model/OrvSlide.h"
#include "model/OrvSource.h"
#include "package/ShowLocator.h"
#include "render/OrvFilter.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Two slides of 1000 ms, a named custom dialog and a dialog found by its own name.
const char* const kProject =
    "[main]\nopt_slidescount=2\nopt_synchpos1=1000\nopt_synchpos2=2000\nopt_repeat=repeat\n"
    "opt_customdialogscount=2\ncustom_dialog1=NotThis\ncustom_dialog2=help\n"
    "[slide1]\n[slide2]\nUsePersonal=1\nPers_Effect=1\nEffect_Class=2\n"
    "[dialog_2_]\nDialogPause=1\nobject k: KeyPoint\n  Time=0\n  ScaleX=80\n  ScaleY=60\nend\n"
    "[dialog_about]\n";

class SlideProducerShow : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = fs::path(ORV_BINARY_DIR) / "slide-producer-show-test";
    fs::create_directories(dir);
    std::ofstream(dir / "Project.orv", std::ios::binary) << kProject;
    m_locator = OpenProjectLocator((dir / "Project.orv").string());
    ASSERT_TRUE(m_locator);
    m_source =
        std::make_unique<TOrvSource>(&m_locator->Accessor(), false, m_locator->Project(), "");
    m_producer = std::make_unique<TSlideProducer>(m_source.get(), false);
    m_producer->SetOutput({640, 480}, TSlideFit::Fit);
    m_producer->SetCurrentTiming(MakeRef<TTiming>(0));
  }
  std::unique_ptr<TOrvShowLocator> m_locator;
  std::unique_ptr<TOrvSource> m_source;
  std::unique_ptr<TSlideProducer> m_producer;
};

// The empty slide before the show, a slide of the second loop with its shifted timing, and a
// slide with its transition parameters.
TEST_F(SlideProducerShow, ContainersOfNumbers) {
  const auto before = m_producer->CreateContainer(-1);
  ASSERT_NE(before->Slide(), nullptr);
  EXPECT_EQ(before->Slide()->Start(), -1073741823);
  EXPECT_EQ(before->Slide()->Width(), 640);

  const auto wrapped = m_producer->CreateContainer(3);  // slide 1 of the second loop
  ASSERT_NE(wrapped->Slide(), nullptr);
  EXPECT_EQ(wrapped->Shift(), 2000);
  EXPECT_EQ(wrapped->Record().start, 3000);
  ASSERT_NE(wrapped->TransitionParams(), nullptr);
  EXPECT_EQ(wrapped->TransitionParams()->EffectClass, 2);
  EXPECT_EQ(wrapped->Slide()->Name(), u"slide2");
}

// Dialogs: a name listed as a custom dialog uses its number, any other name its own section;
// without a section there is no dialog.
TEST_F(SlideProducerShow, Dialogs) {
  const auto help = m_producer->CreateDialog(u"help");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->PauseShow());
  EXPECT_EQ(help->DialogName(), u"help");
  const auto about = m_producer->CreateDialog(u"about");
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(about->PauseShow());
  EXPECT_EQ(m_producer->CreateDialog(u"missing"), nullptr);
}

// A slide area at 50 % of the output's width: the dialog is sized in percent of the slide area
// (twice its width) and its key points shrink back by the ratio, x and y each by their own; its
// own values scale alike when it has no key points. Either way it comes back evaluated and
// placed at time 0.
TEST_F(SlideProducerShow, DialogsScaledToTheSlideAreaAndStarted) {
  m_producer->SetOutput({640, 480}, TSlideFit::Fit, 50, 100);
  ASSERT_EQ(m_producer->GetSlideSize().Width, 320);
  ASSERT_EQ(m_producer->GetSlideSize().Height, 480);

  const auto help = m_producer->CreateDialog(u"help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->Width(), 640);
  EXPECT_EQ(help->Height(), 480);
  ASSERT_EQ(help->KeyPoints().Count(), 1u);
  EXPECT_FLOAT_EQ(help->KeyPoints().Point(0).Values().scaleX, 40);
  EXPECT_FLOAT_EQ(help->KeyPoints().Point(0).Values().scaleY, 60);
  EXPECT_TRUE(help->Started());
  EXPECT_EQ(help->KeyPoints().LastTime(), 0);
  EXPECT_EQ(help->LocalTime(), 0);
  EXPECT_DOUBLE_EQ(help->EffectiveScaleX(), 0.4);
  EXPECT_DOUBLE_EQ(help->EffectiveScaleY(), 0.6);

  const auto about = m_producer->CreateDialog(u"about");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->KeyPoints().Count(), 0u);
  EXPECT_TRUE(about->Started());
  EXPECT_DOUBLE_EQ(about->EffectiveScaleX(), 0.5);
  EXPECT_DOUBLE_EQ(about->EffectiveScaleY(), 1.0);
}

}  // namespace
}  // namespace orv
