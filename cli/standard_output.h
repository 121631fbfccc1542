#pragma once

// What a command printed must have reached standard output: a listing or
// JSON that a full disk or a closed pipe swallowed is a failure, as it is
// for coreutils.
namespace zolfcli {

// Flushes and closes standard output. Returns `status` when that worked;
// otherwise names the error on stderr and returns exitBadInput (1) if
// `status` was a success.
int finishStandardOutput(int status);

} // namespace zolfcli
