/* Preloaded into Kestrane by measure_window.sh: logs one line per frame to the
 * file named by KESTRANE_PROBE_LOG, "<s since load> <ms since the loop woke>",
 * the second field being the frame's wall time (events taken in, ImGui frame,
 * render, swap). The program itself is not changed for the measurement. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct GLFWwindow GLFWwindow;

static double loaded_at;
static double woke_at;
static FILE* out;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

__attribute__((constructor)) static void probe_start(void) {
    loaded_at = now();
    const char* path = getenv("KESTRANE_PROBE_LOG");
    if (path) out = fopen(path, "w");
}

void glfwPollEvents(void) {
    static void (*real)(void);
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "glfwPollEvents");
    real();
    woke_at = now();
}

void glfwWaitEventsTimeout(double timeout) {
    static void (*real)(double);
    if (!real) real = (void (*)(double))dlsym(RTLD_NEXT, "glfwWaitEventsTimeout");
    real(timeout);
    woke_at = now();
}

void glfwSwapBuffers(GLFWwindow* window) {
    static void (*real)(GLFWwindow*);
    if (!real) real = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    real(window);
    const double t = now();
    if (out) {
        /* The first frame follows start-up, not a wake-up: -1. */
        fprintf(out, "%.4f %.3f\n", t - loaded_at, woke_at > 0 ? (t - woke_at) * 1000.0 : -1.0);
        fflush(out);
    }
}
