#pragma once

#include "foundation/Text.h"
#include "model/KeyPoints.h"

namespace orv {

// The timing of one slide in playing order, in milliseconds of show time.
struct TSlideInfo {
  // The moment the slide begins: the previous slide's end (0 for the first).
  double start = 0;
  // The moment the next slide begins.
  double end = 0;
  // Length of the transition from the previous slide into this one; at most end - start.
  double transitionIn = 0;
  // Length of the transition from this slide into the next one (not limited by either slide).
  double nextTransition = 0;
  // end + nextTransition: the slide is drawn until the transition out of it has finished.
  double visibleEnd = 0;
  // The slide's "slideid", or the file name of its picture without folder and extension.
  TWideString id;
};

// The origin times a slide offers its key points: S, S + T, E and E + N.
inline double SlideOriginTime(const TSlideInfo& info, TKeyOrigin origin) {
  switch (origin) {
    case TKeyOrigin::SlideBegin:
      return info.start;
    case TKeyOrigin::PrevEffectEnd:
      return info.start + info.transitionIn;
    case TKeyOrigin::NextEffectBegin:
      return info.end;
    case TKeyOrigin::SlideEnd:
      return info.end + info.nextTransition;
  }
  return info.start;
}

}  // namespace orv
