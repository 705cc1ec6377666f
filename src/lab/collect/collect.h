// A whole batch collection: checks, output files, the run, and the run record.
#pragma once

#include <string>
#include <vector>

#include "lab/collect/collect_run.h"
#include "lab/collect/collect_settings.h"
#include "lab/collect/ode_collect_run.h"
#include "lab/record/text_output.h"

namespace pendula::lab {

// The outputs of one run by role; null where the run writes none.
struct RunOutputs {
  TextOutput* left = nullptr;
  TextOutput* right = nullptr;
  TextOutput* csv = nullptr;
  // An observer that takes the samples beside the files, of the run's model.
  SampleObserver* programSamples = nullptr;
  OdeSampleObserver* odeSamples = nullptr;
};

// Checks what the options alone cannot: a section needs a drive, no file twice. Throws
// UsageError.
void checkSettings(const CollectSettings& settings);

// Refuses a default angle file name (one the command line did not give) that is there
// already, unless `force`. Throws UsageError. Verify never calls it: it writes nothing.
void checkDefaultNames(const CollectSettings& settings);

// Runs the collection into `outputs` and finishes each of them; what the run noted of
// its clock goes to `notes` when given. Throws OverflowError, StopRequested, FileError.
void collectInto(const CollectSettings& settings, const RunOutputs& outputs, StepCounter* counter,
                 std::vector<std::string>* notes = nullptr);

// `pendula collect`: returns the exit status after one line on stderr for a failure.
// `commandLine` is the whole command line, for the record.
int runCollect(const CollectSettings& settings, const std::vector<std::string>& commandLine);

// Writes a message line of the lab on stderr.
void complain(const std::string& message);

}  // namespace pendula::lab
