# Make rules that convert sounds into headers with wavtoh. Include this file,
# then name the headers as prerequisites: wav_door.h is made from door.wav,
# door.mp3, door.flac, door.ogg, door.opus or door.aiff beside it, and made
# again whenever the sound changes.
#
#   include /usr/share/wavtoh/wavtoh.mk
#   WAVTOH_FLAGS := --style avr-gcc --rate 8000
#   player.o: player.c wav_door.h
#
# A bank, several sounds in one header (wavtoh --bank), is made by a rule of
# your own with the sounds as its prerequisites and WAVTOH_BANK as its
# recipe; it is made again whenever one of them changes:
#
#   sounds.h: door.wav bell.mp3 alarm.flac
#   	$(WAVTOH_BANK)
#
# WAVTOH names the converter; WAVTOH_FLAGS are its options (any but -o).
# WAVTOH_INCLUDE_DIRS are the folders of the firmware kit's headers
# (flash_compat.h, pwm_output.h, played_sound.h, adpcm_rules.h), for a
# firmware's compiler: CFLAGS += $(addprefix -I,$(WAVTOH_INCLUDE_DIRS)).
WAVTOH ?= wavtoh
WAVTOH_FLAGS ?=
WAVTOH_MK_DIR := $(dir $(lastword $(MAKEFILE_LIST)))
ifneq ($(wildcard $(WAVTOH_MK_DIR)../adpcm/adpcm_rules.h),)
# This file in the source tree: the kit is in two folders there.
WAVTOH_INCLUDE_DIRS ?= $(abspath $(WAVTOH_MK_DIR)../examples/firmware $(WAVTOH_MK_DIR)../adpcm)
else
# Installed: the build wrote the kit's place beside this file.
include $(WAVTOH_MK_DIR)wavtoh-paths.mk
endif
WAVTOH_BANK = $(WAVTOH) -q $(WAVTOH_FLAGS) --bank $@ $^

define wavtoh_rule
wav_%.h: %.$(1)
	$$(WAVTOH) -q $$(WAVTOH_FLAGS) -o $$@ $$<
endef
$(foreach extension,wav mp3 flac ogg opus aiff,$(eval $(call wavtoh_rule,$(extension))))
