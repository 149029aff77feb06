/*
 * Gives atomic access to a float bounce phase that the frame loop and the beat callback both
 * write, using the `__atomic` builtins with sequentially consistent ordering. Advance and
 * retrigger share one compare-and-swap loop, which rebuilds the new value from the latest one
 * until no other writer has stepped in.
 */
#include "intro/bounce_phase.h"

#include "intro/scene_math.h"

namespace {

// `update` may run several times before one exchange succeeds, so it must compute only from its
// argument and have no side effects.
template <typename Update>
float UpdateAtomically(float* phase, Update update) {
  float seen;
  __atomic_load(phase, &seen, __ATOMIC_SEQ_CST);
  for (;;) {
    float next = update(seen);
    // On failure `seen` receives the current value and the update is redone.
    if (__atomic_compare_exchange(phase, &seen, &next, false, __ATOMIC_SEQ_CST,
                                  __ATOMIC_SEQ_CST)) {
      // On success `seen` still holds the value that was replaced, which both public updates
      // return.
      return seen;
    }
  }
}

}  // namespace

float LoadBouncePhase(const float* phase) {
  float value;
  __atomic_load(phase, &value, __ATOMIC_SEQ_CST);
  return value;
}

void StoreBouncePhase(float* phase, float value) { __atomic_store(phase, &value, __ATOMIC_SEQ_CST); }

float AdvanceBouncePhase(float* phase, float seconds) {
  return UpdateAtomically(phase, [seconds](float value) { return value + seconds; });
}

float RetriggerBouncePhase(float* phase) { return UpdateAtomically(phase, RetriggeredPhase); }
