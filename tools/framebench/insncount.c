/* qemu-user plugin: counts the guest instructions a program executes and
 * writes the total to the file named by its argument out=FILE at exit.
 *   qemu-ppc -plugin ./libinsncount.so,out=FILE PROGRAM ARGS...
 * Debian ships no plugin header, so the few entry points used are declared
 * here as qemu 7.2 exports them (plugin interface version 1). Every
 * instruction gets an inline add of its own, so an exit in the middle of a
 * translation block still counts exactly what ran. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef struct {
  const char *target_name;
  struct {
    int min;
    int cur;
  } version;
  bool system_emulation;
  union {
    struct {
      int smp_vcpus;
      int max_vcpus;
    } system;
  };
} qemu_info_t;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn *insn, enum qemu_plugin_op op, void *ptr,
                                                uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

#define EXPORT __attribute__((visibility("default")))
EXPORT int qemu_plugin_version = 1;

static uint64_t executed;
static char out_path[4096];

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
  size_t n = qemu_plugin_tb_n_insns(tb);
  for (size_t i = 0; i < n; i++)
    qemu_plugin_register_vcpu_insn_exec_inline(qemu_plugin_tb_get_insn(tb, i), QEMU_PLUGIN_INLINE_ADD_U64,
                                               &executed, 1);
}

static void on_exit_cb(qemu_plugin_id_t id, void *userdata) {
  FILE *f = fopen(out_path, "w");
  if (!f) {
    fprintf(stderr, "insncount: cannot write %s\n", out_path);
    return;
  }
  fprintf(f, "%llu\n", (unsigned long long)executed);
  fclose(f);
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv) {
  for (int i = 0; i < argc; i++)
    if (!strncmp(argv[i], "out=", 4) && strlen(argv[i] + 4) < sizeof out_path) strcpy(out_path, argv[i] + 4);
  if (!out_path[0]) {
    fprintf(stderr, "insncount: give out=FILE\n");
    return -1;
  }
  /* The counter is one plain word: a second guest thread would race on it. */
  if (info->system_emulation) {
    fprintf(stderr, "insncount: for qemu-user only\n");
    return -1;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, on_exit_cb, NULL);
  return 0;
}
