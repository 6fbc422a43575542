#pragma once
#include "Core/Runtime/Events/Published.hpp"

namespace lumenvale {

class CaptionFollowCoordinatorAccess;

// The one bit a caption list shows its rows: whether the user is reviewing older lines. Shared by a list and its
// follow coordinator, which alone writes it.
class CaptionFollowState {
public:
    Published<bool, CaptionFollowState> isReviewing{false};

private:
    friend class CaptionFollowCoordinatorAccess;
    void setReviewing(bool value) { isReviewing.set(value); }
};

// Lets the coordinator (a nested class, which cannot be named in a friend declaration before its outer class is
// complete) write the state.
class CaptionFollowCoordinatorAccess {
public:
    static void setReviewing(CaptionFollowState& state, bool value) { state.setReviewing(value); }
};

}  // namespace lumenvale
