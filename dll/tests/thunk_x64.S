// 64-bit thunk: void thunk_call(const void *fn, const void *arg, ThunkRecord *r)
// in the Windows x64 convention (rcx, rdx, r8). Loads sentinels into every
// callee-saved register (rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15), calls fn
// with the argument in rcx and 32 bytes of shadow space, records rsp, rax,
// xmm0, the registers and the x87 environment, and returns on its own stack.
    .text
    .globl thunk_call
thunk_call:
    pushq %rbp
    pushq %rbx
    pushq %rdi
    pushq %rsi
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $168, %rsp                 // xmm6-xmm15 of our caller, and alignment
    movdqu %xmm6, 0(%rsp)
    movdqu %xmm7, 16(%rsp)
    movdqu %xmm8, 32(%rsp)
    movdqu %xmm9, 48(%rsp)
    movdqu %xmm10, 64(%rsp)
    movdqu %xmm11, 80(%rsp)
    movdqu %xmm12, 96(%rsp)
    movdqu %xmm13, 112(%rsp)
    movdqu %xmm14, 128(%rsp)
    movdqu %xmm15, 144(%rsp)
    movq %r8, thunk_record(%rip)
    movq %rcx, %rax
    movq %rdx, %rcx
    movdqu xmm_sentinels+0(%rip), %xmm6
    movdqu xmm_sentinels+16(%rip), %xmm7
    movdqu xmm_sentinels+32(%rip), %xmm8
    movdqu xmm_sentinels+48(%rip), %xmm9
    movdqu xmm_sentinels+64(%rip), %xmm10
    movdqu xmm_sentinels+80(%rip), %xmm11
    movdqu xmm_sentinels+96(%rip), %xmm12
    movdqu xmm_sentinels+112(%rip), %xmm13
    movdqu xmm_sentinels+128(%rip), %xmm14
    movdqu xmm_sentinels+144(%rip), %xmm15
    movabsq $0x1111111111111111, %rbx
    movabsq $0x2222222222222222, %rbp
    movabsq $0x3333333333333333, %rdi
    movabsq $0x4444444444444444, %rsi
    movabsq $0x5555555555555555, %r12
    movabsq $0x6666666666666666, %r13
    movabsq $0x7777777777777777, %r14
    movabsq $0x1212121212121212, %r15
    subq $32, %rsp                  // shadow space; rsp is 16-byte aligned here
    movq %rsp, 8(%r8)
    call *%rax
    movq thunk_record(%rip), %r10
    movq %rax, 0(%r10)
    movq %rsp, 16(%r10)
    movq %rbx, 24(%r10)
    movq %rbp, 32(%r10)
    movq %rdi, 40(%r10)
    movq %rsi, 48(%r10)
    movq %r12, 56(%r10)
    movq %r13, 64(%r10)
    movq %r14, 72(%r10)
    movq %r15, 80(%r10)
    movsd %xmm0, 104(%r10)
    movq $0, 88(%r10)
    leaq xmm_sentinels(%rip), %r11
    movdqu 0(%r11), %xmm1
    pcmpeqb %xmm6, %xmm1
    movdqu 16(%r11), %xmm2
    pcmpeqb %xmm7, %xmm2
    pand %xmm2, %xmm1
    movdqu 32(%r11), %xmm2
    pcmpeqb %xmm8, %xmm2
    pand %xmm2, %xmm1
    movdqu 48(%r11), %xmm2
    pcmpeqb %xmm9, %xmm2
    pand %xmm2, %xmm1
    movdqu 64(%r11), %xmm2
    pcmpeqb %xmm10, %xmm2
    pand %xmm2, %xmm1
    movdqu 80(%r11), %xmm2
    pcmpeqb %xmm11, %xmm2
    pand %xmm2, %xmm1
    movdqu 96(%r11), %xmm2
    pcmpeqb %xmm12, %xmm2
    pand %xmm2, %xmm1
    movdqu 112(%r11), %xmm2
    pcmpeqb %xmm13, %xmm2
    pand %xmm2, %xmm1
    movdqu 128(%r11), %xmm2
    pcmpeqb %xmm14, %xmm2
    pand %xmm2, %xmm1
    movdqu 144(%r11), %xmm2
    pcmpeqb %xmm15, %xmm2
    pand %xmm2, %xmm1
    pmovmskb %xmm1, %eax
    cmpl $0xFFFF, %eax
    jne 1f
    movq $1, 88(%r10)
1:  fnstenv 112(%r10)
    fldenv 112(%r10)
    movzwl 120(%r10), %eax          // tag word: two bits a register, 3 = empty
    xorl %edx, %edx
    movl $8, %ecx
2:  movl %eax, %r11d
    andl $3, %r11d
    cmpl $3, %r11d
    je 3f
    incl %edx
3:  shrl $2, %eax
    decl %ecx
    jnz 2b
    movl %edx, 96(%r10)
4:  testl %edx, %edx                // leave the x87 stack empty for our caller
    jz 5f
    fstp %st(0)
    decl %edx
    jmp 4b
5:  movq 8(%r10), %rsp
    addq $32, %rsp
    movdqu 0(%rsp), %xmm6
    movdqu 16(%rsp), %xmm7
    movdqu 32(%rsp), %xmm8
    movdqu 48(%rsp), %xmm9
    movdqu 64(%rsp), %xmm10
    movdqu 80(%rsp), %xmm11
    movdqu 96(%rsp), %xmm12
    movdqu 112(%rsp), %xmm13
    movdqu 128(%rsp), %xmm14
    movdqu 144(%rsp), %xmm15
    addq $168, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbx
    popq %rbp
    ret

    .data
    .balign 16
thunk_record:
    .quad 0
xmm_sentinels:
    .quad 0x0606060606060606, 0x1616161616161616
    .quad 0x0707070707070707, 0x1717171717171717
    .quad 0x0808080808080808, 0x1818181818181818
    .quad 0x0909090909090909, 0x1919191919191919
    .quad 0x0a0a0a0a0a0a0a0a, 0x1a1a1a1a1a1a1a1a
    .quad 0x0b0b0b0b0b0b0b0b, 0x1b1b1b1b1b1b1b1b
    .quad 0x0c0c0c0c0c0c0c0c, 0x1c1c1c1c1c1c1c1c
    .quad 0x0d0d0d0d0d0d0d0d, 0x1d1d1d1d1d1d1d1d
    .quad 0x0e0e0e0e0e0e0e0e, 0x1e1e1e1e1e1e1e1e
    .quad 0x0f0f0f0f0f0f0f0f, 0x1f1f1f1f1f1f1f1f
