/* Preloaded into Kestrane by the measuring scripts: logs one line per frame to
 * the file named by KESTRANE_PROBE_LOG,
 *   "<s since load> <ms since the loop woke> <CPU ms> <pixels shown> <how>",
 * measured from the frame's start (ImGui's GLFW backend reads glfwGetTime once per
 * frame) to the loop's next wait: the wall time from the wake-up, the CPU of the
 * whole process (Mesa's drawing threads included), the pixels put on screen, and
 * how: "swap" (whole window), "copy" (boxes through glXCopySubBufferMESA) or
 * "none" (nothing changed). The program itself is not changed for the measurement. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct GLFWwindow GLFWwindow;
typedef struct _XDisplay Display;
typedef unsigned long GLXDrawable;
typedef void (*CopySubBuffer)(Display*, GLXDrawable, int, int, int, int);

static double loaded_at;
static double woke_at;
static FILE* out;

static int in_frame;
static double frame_cpu_start;
static long long frame_pixels;
static const char* frame_how;

static double clock_of(clockid_t id) {
    struct timespec t;
    clock_gettime(id, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
static double now(void) { return clock_of(CLOCK_MONOTONIC); }

__attribute__((constructor)) static void probe_start(void) {
    loaded_at = now();
    const char* path = getenv("KESTRANE_PROBE_LOG");
    if (path) out = fopen(path, "w");
}

static void end_frame(void) {
    if (!in_frame) return;
    in_frame = 0;
    const double t = now();
    if (out) {
        /* The first frame follows start-up, not a wake-up: -1. */
        fprintf(out, "%.4f %.3f %.3f %lld %s\n", t - loaded_at, woke_at > 0 ? (t - woke_at) * 1000.0 : -1.0,
                (clock_of(CLOCK_PROCESS_CPUTIME_ID) - frame_cpu_start) * 1000.0, frame_pixels, frame_how);
        fflush(out);
    }
}

double glfwGetTime(void) {
    static double (*real)(void);
    if (!real) real = (double (*)(void))dlsym(RTLD_NEXT, "glfwGetTime");
    end_frame();
    in_frame = 1;
    frame_cpu_start = clock_of(CLOCK_PROCESS_CPUTIME_ID);
    frame_pixels = 0;
    frame_how = "none";
    return real();
}

void glfwPollEvents(void) {
    static void (*real)(void);
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "glfwPollEvents");
    end_frame();
    real();
    woke_at = now();
}

void glfwWaitEventsTimeout(double timeout) {
    static void (*real)(double);
    if (!real) real = (void (*)(double))dlsym(RTLD_NEXT, "glfwWaitEventsTimeout");
    end_frame();
    real(timeout);
    woke_at = now();
}

void glfwSwapBuffers(GLFWwindow* window) {
    static void (*real)(GLFWwindow*);
    static void (*size)(GLFWwindow*, int*, int*);
    if (!real) real = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
    if (!size) size = (void (*)(GLFWwindow*, int*, int*))dlsym(RTLD_NEXT, "glfwGetFramebufferSize");
    real(window);
    int w = 0, h = 0;
    size(window, &w, &h);
    frame_pixels += (long long)w * h;
    frame_how = "swap";
}

static CopySubBuffer real_copy;
static void copy_sub_buffer(Display* display, GLXDrawable drawable, int x, int y, int w, int h) {
    real_copy(display, drawable, x, y, w, h);
    frame_pixels += (long long)w * h;
    frame_how = "copy";
}

void (*glXGetProcAddressARB(const unsigned char* name))(void) {
    static void (*(*real)(const unsigned char*))(void);
    if (!real) real = (void (*(*)(const unsigned char*))(void))dlsym(RTLD_NEXT, "glXGetProcAddressARB");
    void (*found)(void) = real(name);
    if (found && strcmp((const char*)name, "glXCopySubBufferMESA") == 0) {
        real_copy = (CopySubBuffer)found;
        return (void (*)(void))copy_sub_buffer;
    }
    return found;
}
