/* How the component libraries mark the calls they export: with default
 * visibility where the system has shared objects, dllexport in the DLL
 * that defines a call and dllimport in its users on Windows. Each library
 * is built with QUILL_BUILDING_<LIBRARY> defined. */
#ifndef QUILL_API_H
#define QUILL_API_H

#if defined(_WIN32)
#define QUILL_DLL_EXPORT __declspec(dllexport)
#define QUILL_DLL_IMPORT __declspec(dllimport)
#else
#define QUILL_DLL_EXPORT __attribute__((visibility("default")))
#define QUILL_DLL_IMPORT __attribute__((visibility("default")))
#endif

#ifdef QUILL_BUILDING_FUNCDLL
#define FUNCDLL_API QUILL_DLL_EXPORT
#else
#define FUNCDLL_API QUILL_DLL_IMPORT
#endif

#ifdef QUILL_BUILDING_QELKRNL
#define QELKRNL_API QUILL_DLL_EXPORT
#else
#define QELKRNL_API QUILL_DLL_IMPORT
#endif

#ifdef QUILL_BUILDING_PUBKRNL
#define PUBKRNL_API QUILL_DLL_EXPORT
#else
#define PUBKRNL_API QUILL_DLL_IMPORT
#endif

#ifdef QUILL_BUILDING_QELUTILS
#define QELUTILS_API QUILL_DLL_EXPORT
#else
#define QELUTILS_API QUILL_DLL_IMPORT
#endif

/* The shared failure type is caught across the library boundary. On
 * Windows every module keeps its own copy, which the C++ runtime matches
 * by name; elsewhere the copies are merged by default visibility. */
#if defined(_WIN32)
#define QUILL_FAILURE_API
#else
#define QUILL_FAILURE_API __attribute__((visibility("default")))
#endif

#endif
