-- Warnings start off: nothing is written until "@on", and "@off" stops
-- them again (the runner reads the console).
warn("hidden before on")
warn("@on")
warn("shown ", "in parts")
warn("@off")
warn("hidden after off")
