// mkdtemp(3) for the tests built for Windows, whose C library lacks it: the scratch
// folders of tests/support/test_files.h. Included before every test source of that build.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

char* mkdtemp(char* pattern);

#ifdef __cplusplus
}
#endif
