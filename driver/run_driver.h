// The whole driver run in the current directory: start, settings,
// iterations, histories, clean-up. Failures are thrown as DriverError.
#pragma once

void run_driver();
