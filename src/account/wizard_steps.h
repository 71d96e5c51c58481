// The getting-started wizard's steps: which page each shows, its buttons,
// and where Next, Previous, Skip and a page's outcome lead. Moves are
// relative to the step they start from; 0 means the button or outcome does
// not move.
#pragma once

enum class EWizardPage {
  kIntroduction,
  kExistingAccount,
  kNewAccount,
  kSuggestions,
  kProgress,
  kBandwidth,
  kAudioWelcome,
  kSpeakerSetup,
  kMicrophoneSetup,
  kAudioVerify,
  kAudioFinish,
  kTestCall,
  kFinish,
};

enum : unsigned {
  kWizardButtonPrevious = 1,
  kWizardButtonNext = 2,
  kWizardButtonSkip = 4,
  kWizardButtonAbort = 8,
};

struct TWizardStep {
  unsigned nCaptionId;
  int anCaptionArguments[3];  // the caption's %d values, in order
  EWizardPage page;
  unsigned nButtons;     // kWizardButton... shown
  unsigned nNextTextId;  // 844 "Next >" unless the step names another; 0 no Next
  int nPrevious, nNext, nSkip, nSuccess, nFailure, nAlternative;
  int nNextExtra;  // added to Next unless the user has an account
};

constexpr int kWizardStepCount = 15;
const TWizardStep& WizardStep(int nStep);

enum class EWizardMove { kNext, kPrevious, kSkip, kSuccess, kFailure, kAlternative };

// The step a move leads to from nStep; nStep itself when the move is 0 or
// leads outside the table. bExistingAccount: the user has an account (the
// introduction's choice, or a logon or sign-up that went through).
int WizardTarget(int nStep, EWizardMove move, bool bExistingAccount);

// Whether the page reached by Next or Previous is told that it became
// current. A return to the bandwidth page from its own later steps or from
// the audio welcome, and the jump from the introduction onto it, keep its
// state instead.
bool WizardEntersPage(int nFrom, int nTo, EWizardMove move);
