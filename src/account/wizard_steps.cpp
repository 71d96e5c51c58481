#include "account/wizard_steps.h"

namespace {

constexpr unsigned P = kWizardButtonPrevious, N = kWizardButtonNext, S = kWizardButtonSkip, A = kWizardButtonAbort;
constexpr unsigned kNextId = 844;

// caption, its arguments, page, buttons, Next text,
// Previous, Next, Skip, success, failure, alternative, extra Next.
const TWizardStep kSteps[kWizardStepCount] = {
    {831, {}, EWizardPage::kIntroduction, N, kNextId, -1, 1, 0, 0, 0, 0, 1},
    // Next shows here only once a user name and password are typed.
    {871, {1}, EWizardPage::kExistingAccount, P | S, 872, -1, 3, 4, 0, 0, 0, 0},
    {857, {1}, EWizardPage::kNewAccount, P | S, 869, -2, 2, 3, 0, 0, 0, 0},
    {858, {1}, EWizardPage::kSuggestions, P | N, kNextId, -1, 1, 0, 0, 0, 0, 0},
    {859, {1}, EWizardPage::kProgress, A, 0, -1, 1, 0, 1, -4, -1, 0},
    {860, {2}, EWizardPage::kBandwidth, P | N | S, 867, -5, 1, 3, 0, 0, 0, 0},
    {863, {2}, EWizardPage::kBandwidth, A, 0, -1, 1, 0, 1, 1, 0, 0},
    {864, {2}, EWizardPage::kBandwidth, P | N, kNextId, -2, 1, 0, 0, 0, 0, 0},
    {865, {3, 1, 5}, EWizardPage::kAudioWelcome, P | N | S, kNextId, -3, 1, 5, 0, 0, 0, 0},
    {865, {3, 2, 5}, EWizardPage::kSpeakerSetup, P | N, kNextId, -1, 1, 0, 0, 0, 0, 0},
    {865, {3, 3, 5}, EWizardPage::kMicrophoneSetup, P | N, kNextId, -1, 1, 0, 0, 0, 0, 0},
    {865, {3, 4, 5}, EWizardPage::kAudioVerify, P | N, kNextId, -1, 1, 0, 0, 0, 0, 0},
    {865, {3, 5, 5}, EWizardPage::kAudioFinish, P | N, kNextId, -1, 1, 0, 0, 0, 0, 0},
    {866, {4}, EWizardPage::kTestCall, P | N | S, kNextId, -5, 1, 1, 0, 0, 0, 0},
    // Next on the last step ends the wizard.
    {1069, {6}, EWizardPage::kFinish, N, 843, -1, 1, 0, 0, 0, 0, 0},
};

}  // namespace

const TWizardStep& WizardStep(int nStep) { return kSteps[nStep]; }

int WizardTarget(int nStep, EWizardMove move, bool bExistingAccount) {
  if (nStep < 0 || nStep >= kWizardStepCount) return nStep;
  const TWizardStep& step = kSteps[nStep];
  int nMove = 0;
  switch (move) {
    case EWizardMove::kNext: nMove = step.nNext + (bExistingAccount ? 0 : step.nNextExtra); break;
    case EWizardMove::kPrevious: nMove = step.nPrevious; break;
    case EWizardMove::kSkip: nMove = step.nSkip; break;
    case EWizardMove::kSuccess: nMove = step.nSuccess; break;
    case EWizardMove::kFailure: nMove = step.nFailure; break;
    case EWizardMove::kAlternative: nMove = step.nAlternative; break;
  }
  const int nTarget = nStep + nMove;
  return nTarget >= 0 && nTarget < kWizardStepCount ? nTarget : nStep;
}

bool WizardEntersPage(int nFrom, int nTo, EWizardMove move) {
  const EWizardPage to = kSteps[nTo].page, from = kSteps[nFrom].page;
  if (move == EWizardMove::kNext) return !(from == EWizardPage::kIntroduction && to == EWizardPage::kBandwidth);
  if (move == EWizardMove::kPrevious)
    return !(to == EWizardPage::kBandwidth && (from == EWizardPage::kAudioWelcome || from == EWizardPage::kBandwidth));
  return false;
}
