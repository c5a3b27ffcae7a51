// Clang thread-safety annotations.
//
// With clang and -Wthread-safety the compiler checks that every member
// marked GUARDED_BY(mu) is touched only with mu held, that a function
// marked REQUIRES(mu) is called only with mu held and one marked
// EXCLUDES(mu) only without it. With other compilers the macros are empty.
// base/ is the lowest layer: this header includes nothing of ours.
#ifndef BASE_THREAD_ANNOTATIONS_H_
#define BASE_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define CORVANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define CORVANE_THREAD_ANNOTATION(x)
#endif

// On a class: its objects are a lock (a capability) named x.
#define CAPABILITY(x) CORVANE_THREAD_ANNOTATION(capability(x))
// On a class: an object that holds a lock for its own lifetime.
#define SCOPED_CAPABILITY CORVANE_THREAD_ANNOTATION(scoped_lockable)
// On a member: read and written only with the lock x held.
#define GUARDED_BY(x) CORVANE_THREAD_ANNOTATION(guarded_by(x))
// On a pointer member: what it points to is used only with x held.
#define PT_GUARDED_BY(x) CORVANE_THREAD_ANNOTATION(pt_guarded_by(x))
// On a lock member: it is taken after (before) the locks named.
#define ACQUIRED_AFTER(...) \
  CORVANE_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define ACQUIRED_BEFORE(...) \
  CORVANE_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
// On a function: the caller holds the locks named.
#define REQUIRES(...) \
  CORVANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// On a function: the caller does not hold the locks named (it takes them).
#define EXCLUDES(...) CORVANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// On a function: it takes (releases) the locks named, or its own object.
#define ACQUIRE(...) CORVANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) CORVANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) \
  CORVANE_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// On a function: it checks that the calling thread holds the lock named.
#define ASSERT_CAPABILITY(x) CORVANE_THREAD_ANNOTATION(assert_capability(x))
// On a function: it returns a reference to the lock named.
#define RETURN_CAPABILITY(x) CORVANE_THREAD_ANNOTATION(lock_returned(x))
// On a function: the analysis does not look into it. Each use says why.
#define NO_THREAD_SAFETY_ANALYSIS \
  CORVANE_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // BASE_THREAD_ANNOTATIONS_H_
