/* Ends one expansion of OPENAL32_CALLS; included once after each. */
#undef R0
#undef R1
#undef R2
#undef R3
#undef V1
#undef V2
#undef V3
#undef V4
#undef V5
