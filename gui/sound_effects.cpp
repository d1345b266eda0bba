// The window's numbered sound effects.
#include <cstdio>
#include <cstdlib>

#include "gui.h"
#include "platform/sound_fx.h"

// Maps effect numbers 1 to 30 to sound files and plays them. SoundEffectFile looks a number up,
// and PlaySoundEffect plays the result and may log it. Callers know an effect by its position
// here, so new entries must not shift old ones; entry 0 is null so that the numbers start at 1.
static const char *const SoundEffectTable[31] = {
    nullptr,
    "Datas/smw_coin.wav",
    "Datas/smw_1-up.wav",
    "Datas/smw_jump.wav",
    "Datas/smw_kick.wav",
    "Datas/smw_message_block.wav",
    "Datas/smw_lost_a_life.wav",
    "Datas/smw_vesk_no_echo.wav",
    "Datas/smw_cape_rise.wav",
    "Datas/smw_spin_jump.wav",
    "Datas/smw_pipe.wav",
    "Datas/smw_power-up.wav",
    "Datas/smw_save_menu.wav",
    "Datas/smw_pause.wav",
    "Datas/smw_feather_get.wav",
    "Datas/smw_yellow_yoshi_stomp.wav",
    "Datas/coin.wav",
    "Datas/dkpass.wav",
    "Datas/mariopass.wav",
    "Datas/yoshipass.wav",
    "Datas/mario_yippeeee.wav",
    "Datas/mario_lets_go.wav",
    "Datas/smw_dragon_coin.wav",
    "Datas/smw_egg_hatching.wav",
    "Datas/smw_goal_iris-out.wav",
    "Datas/smw_hit_while_flying.wav",
    "Datas/smw_lemmy_wendy_correct.wav",
    "Datas/smw_switch_timer_ending.wav",
    "Datas/smw_vine.wav",
    "Datas/smw_yoshi_stomp.wav",
    "Datas/smw_yoshi_tongue.wav",
};

// Yields null for 0 and for numbers outside the table, so no call reads past it.
const char *SoundEffectFile(int effect) { return effect > 0 && effect <= 30 ? SoundEffectTable[effect] : nullptr; }

// Played effects are logged when QVL_SOUND_LOG names a file (a test hook).
void PlaySoundEffect(int effect) {
  if (Opt("nosoundgui") == 0) return;
  const char *file = SoundEffectFile(effect);
  // An effect that has no file or does not play leaves no log entry.
  if (!file || !platform::PlayWavAndWait(file)) return;
  if (const char *log = getenv("QVL_SOUND_LOG"); log && *log)
    if (FILE *f = fopen(log, "a")) {
      fprintf(f, "%d %s\n", effect, file);
      fclose(f);
    }
}
